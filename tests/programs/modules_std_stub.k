// A standard-library module is written as a stub source when missing.
use std::fs::fs_exists;

fn main() -> i64 { 0 }
