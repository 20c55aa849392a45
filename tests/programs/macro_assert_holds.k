fn main() -> i64 { let x = 3; assert!(x == 3); x }
