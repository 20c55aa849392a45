// Rust's sum of options is None when any item is None; here the cells'
// addresses were added and the program crashed. It is refused instead.
fn main() {
    let opts = [Some(2), None, Some(5)];
    let s: Option<i32> = opts.iter().copied().sum();
    println!("{:?}", s);
}
