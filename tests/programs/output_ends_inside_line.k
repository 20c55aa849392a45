// The last line printed has no newline: the Result line still starts a line.
fn main() {
    println!("Hello");
    print!("{} ", 42);
    print!("Goodbye, World!");
}
