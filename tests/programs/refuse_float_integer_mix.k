fn main() -> i64 {
    let x = 2.5;
    let y = x + 1;
    0
}
