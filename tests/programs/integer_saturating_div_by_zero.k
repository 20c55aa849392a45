// Saturating division saturates only i*::MIN / -1; dividing by zero stops
// the program, as Rust's panics.
fn main() {
    let d: i32 = 0;
    println!("{} {}", 7i32.saturating_div(2), i32::MIN.saturating_div(-1));
    println!("{}", 7i32.saturating_div(d));
}
