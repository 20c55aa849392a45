macro_rules! sq { ($x:expr) => { $x * $x } }
fn main() -> i64 { println!("{}", 5); sq!(1 + 2) }
