// A formatting macro whose format text never reads one of its arguments
// stops the compile, as Rust's does, instead of dropping the value.
fn main() {
    let x = 2;
    println!("{}", 1, x = x);
}
