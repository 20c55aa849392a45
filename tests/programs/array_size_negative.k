// A repeat size that works out below zero stops the compile.
const SLOTS: i64 = 4;
const RESERVED: i64 = 6;

fn main() -> i64 {
    let free = [0; SLOTS - RESERVED];
    free.len()
}
