use std::process::exit;
fn main() {
    println!("x");
    exit(7);
}
