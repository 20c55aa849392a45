// A float given to an integer's method called by its path is refused, not truncated.
fn main() {
    let ratio = 2.5;
    println!("{}", i32::abs(ratio));
}
