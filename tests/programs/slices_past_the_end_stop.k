// A range past the end of a vector or a text stops the program instead of
// reading past it.
fn main() {
    let v = vec![1, 2, 3];
    let n = v.len() + 1;
    println!("before");
    let s = &v[1..n];
    println!("{:?}", s);
}
