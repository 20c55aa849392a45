comptime fn fact(n: i64) -> i64 { let mut r = 1; for i in 1..=n { r = r * i; } r }
const F5: i64 = fact(5);
fn main() -> i64 { F5 }
