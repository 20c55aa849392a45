// Shift amounts are taken modulo 64, so every run prints the same numbers.
fn main() -> i64 {
    let seventy = 70;
    println(1 << seventy);
    println(1024 >> seventy);
    println(1 << (0 - 1));
    1 << 70
}
