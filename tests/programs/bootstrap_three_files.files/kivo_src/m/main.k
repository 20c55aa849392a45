fn main() -> i64 { helper() + K }
