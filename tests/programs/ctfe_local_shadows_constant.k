// A parameter named like a constant is the parameter inside its function.
const N: i64 = 5;
fn f(N: i64) -> i64 { N }
fn main() -> i64 { f(7) * 10 + N }
