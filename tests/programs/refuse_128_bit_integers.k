// A 128-bit integer cannot be held in a 64-bit value: its type stops the
// compile with one message per function, at the binding, cast or parameter.
fn widen(x: u128) -> u128 {
    x
}

fn main() -> i64 {
    let a: u64 = 18446744073709551615;
    let big: u128 = a as u128;
    println!("{}", big * 2);
    0
}
