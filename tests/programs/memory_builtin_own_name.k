// A program's own function named like a memory built-in is the one called.
fn read(x: i64) -> i64 {
    x * 10
}

fn swap(a: i64, b: i64) -> i64 {
    a - b
}

fn main() {
    println(read(4));
    println(swap(9, 2));
}
