// Placeholders beyond "{}" and "{:?}", and stray braces, are refused by name.
fn main() -> i64 {
    let width = 5;
    println!("{:>5}", width);
    0
}
