macro_rules! sum { ($($x:expr),*) => { 0 $(+ $x)* } }
fn main() -> i64 { sum!(1, 2, 3) }
