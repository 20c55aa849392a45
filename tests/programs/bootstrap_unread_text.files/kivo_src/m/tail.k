fn main() -> i64 { 1 }
  fn g() -> i64 { 2 }
}
