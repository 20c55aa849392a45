pub fn add3(a: i64, b: i64, c: i64) -> i64 { a + b + c }
fn helper() -> i64 { 100 }
