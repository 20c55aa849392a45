fn largest<T: PartialOrd>(a: T, b: T) -> T {
    if a > b { a } else { b }
}

fn identity<T>(x: T) -> T {
    x
}

struct Wrapper<T> {
    value: T,
}

fn main() -> i64 {
    let a = largest(3, 9);
    let s = identity("text");
    let n = identity(5);
    let w = Wrapper { value: 4 };
    let w2 = Wrapper { value: "four" };
    println(s);
    println(w2.value);
    a + n + w.value
}
