macro_rules! add2 { ($a:expr, $b:expr) => { $a + $b } }
fn main() -> i64 { let v = add2!(40, 2); v }
