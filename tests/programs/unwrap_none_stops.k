// `unwrap` of an empty option stops the program with Rust's message.
fn main() {
    let v: Vec<i64> = Vec::new();
    let m = v.iter().max().unwrap();
    println!("{}", m);
}
