pub fn inc(x: i64) -> i64 { x + 1 }
