fn main() -> i64 { 0 - 7 }
