// The program compiled here is app/main.k (the argument given last wins):
// `super` paths start above app/, `crate` paths in kivo_src/, and other
// paths beside app/main.k.
fn main() -> i64 { 0 }
