// A return inside a trailing if ends only that call.
const fn sign(x: i64) -> i64 { if x > 0 { return 1 } else { 2 } }
const fn h() -> i64 { let a = sign(3); a + 10 }
const H: i64 = h();
fn main() -> i64 { H }
