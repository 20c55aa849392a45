fn main() -> i64 { println!("{} {}", 1); println!("{}", 5); 9 }
