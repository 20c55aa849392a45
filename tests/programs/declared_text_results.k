// Text travels with its declared type: a `-> str` result, a `str` field, a
// `let` annotated `str`, and an `if` or `match` whose branches are all text
// print as text.
struct Pet { name: str, legs: i64 }

fn label(n: i64) -> str {
    if n > 2 { "many" } else { "few" }
}

fn describe(p: Pet) -> str {
    match p.legs {
        0 => "fish",
        2 => "bird",
        _ => "beast",
    }
}

fn main() -> i64 {
    println(label(3));
    println(label(1));
    let cat = Pet { name: "Tom", legs: 4 };
    println(cat.name);
    println(describe(cat));
    let mood: str = if cat.legs == 4 { "calm" } else { "odd" };
    println(mood);
    let size = if cat.legs > 3 { "big" } else { "small" };
    println(size);
    let greeting = label(cat.legs);
    println(greeting);
    0
}
