enum Color { Red, Green }
fn name(c: Color) -> str { match c { Color::Red => "red", Color::Green => "green" } }
fn main() -> i64 {
    let c = Color::Green;
    let n = name(c);
    println!("{} has {} letters", n, n.len());
    let s = format!("{}-{}", "a", 1);
    if s == "a-1" { println!("format compares: {}", s); }
    let x = 3;
    {
        let x = "shadow";
        println!("inner {}", x);
    }
    println!("outer {}", x);
    0
}
