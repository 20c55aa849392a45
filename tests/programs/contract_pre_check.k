fn check(x: i64) -> i64 {
    pre(x > 0, "x must be positive");
    x
}
fn main() -> i64 {
    check(0 - 1)
}
