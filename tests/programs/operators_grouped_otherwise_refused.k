// The highest bit of a k-bit mask, written as Rust reads it: `1 << (k - 1)`.
// Here `<<` binds more tightly than `-`, so the text would mean
// `(1 << k) - 1`; the program is refused instead of printing 15.
fn main() {
    let k = 4;
    let top = 1 << k - 1;
    println!("{}", top);
}
