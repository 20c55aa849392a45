pub struct Point { x: i64, y: i64 }
impl Point { fn sum(a: i64, b: i64) -> i64 { a + b } }
