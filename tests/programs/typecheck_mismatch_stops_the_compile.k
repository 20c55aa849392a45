fn f(x: i64) -> i64 { x }
fn main() -> i64 { f("hi"); 7 }
