enum Color { Red, Green, Blue }

fn code(c: Color) -> i64 {
    match c {
        Color::Red => 1,
        Color::Green => 2,
        Color::Blue => 3,
    }
}

fn next(c: Color) -> Color {
    match c {
        Color::Red => Color::Green,
        Color::Green => Color::Blue,
        Color::Blue => Color::Red,
    }
}

fn main() -> i64 {
    let r = Color::Red;
    let g = Color::Green;
    let b = Color::Blue;
    println(code(r));
    println(code(g));
    println(code(b));
    println(code(next(b)));
    if r == g { println("red equals green"); } else { println("red differs from green"); }
    if next(r) == g { println("next of red is green"); }
    if b != Color::Blue { println("wrong"); }
    if let Color::Red = b { println("blue taken for red"); } else { println("blue is not red"); }
    let mut hits = 0;
    let all = [Color::Red, Color::Green, Color::Blue, Color::Green];
    for c in all {
        if let Color::Green = c { hits = hits + 1; }
    }
    println(hits);
    code(b) * 10 + hits
}
