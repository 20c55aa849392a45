fn f(a: i64, b: i64) -> i64 { a }
fn main() -> i64 { f(1, 2, 3) }
