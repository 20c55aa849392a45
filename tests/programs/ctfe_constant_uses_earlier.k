const A: i64 = 5;
const B: i64 = A * 2;
fn main() -> i64 { B }
