fn main() -> i64 { foo!(); 5 }
