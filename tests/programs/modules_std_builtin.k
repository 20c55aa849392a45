// std alone is the compiler's built-in module: its stub file is written but
// never read.
use std::io;

fn main() -> i64 { 0 }
