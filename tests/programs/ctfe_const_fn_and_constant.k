const fn sq(x: i64) -> i64 { x * x }
const BASE: i64 = 2 + 3;
fn main() -> i64 { sq(4) + BASE }
