// Options a value's type has no form for stop the compile, naming the type.
fn main() -> i64 {
    let ratio = 0.5;
    println!("{:x}", ratio);
    println!("{:e}", "text");
    0
}
