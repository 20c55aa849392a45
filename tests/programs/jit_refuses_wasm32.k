fn main() -> i64 { 1 }
