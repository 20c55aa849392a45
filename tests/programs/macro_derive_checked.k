#[derive(Debug, Clone, PartialEq)]
struct P { x: i64 }

fn main() -> i64 {
    println!("{}", 5);
    1
}
