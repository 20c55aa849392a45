fn main() -> i64 { let x = 41; println!("{}", x); x + 1 }
