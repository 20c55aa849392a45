// Placeholders this compiler cannot format, and stray braces, are refused by name.
fn main() -> i64 {
    let width = 5.0;
    println!("{:x?}", width);
    0
}
