fn main() -> i64 { let a = vec![1, 2, 3]; a[1] }
