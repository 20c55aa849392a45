pub fn len3() -> i64 { 3 }
