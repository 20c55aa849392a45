// A return outside any call does not cut the next constant short.
const X: i64 = { return 3; };
const Y: i64 = { let a = 2; a * 3 };
fn main() -> i64 { X * 10 + Y }
