macro_rules! forever { () => { forever!() } }
fn main() -> i64 {
    println!("{}", 5);
    forever!();
    3
}
