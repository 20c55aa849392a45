use a::fa;
pub fn fb() -> i64 { 10 }
