// A closure whose first call typed its parameter as f64, called again with
// an integer: its code reads the bits as a float, so the call is refused.
fn main() {
    let half = |x| x / 2.0;
    println!("{}", half(5.0));
    println!("{}", half(5));
}
