fn get(p: i64) -> i64 { p.q }
fn main() -> i64 { get(0) }
