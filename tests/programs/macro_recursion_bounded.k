// A macro that expands into itself stops at the nesting bound and the
// compile stops with it.
macro_rules! forever { () => { forever!() } }
fn main() -> i64 {
    println!("{}", 5);
    forever!();
    3
}
