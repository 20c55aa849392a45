fn main() -> i64 { assert_eq!(1 + 1, 3); 0 }
