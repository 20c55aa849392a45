// A vector method with no lowering stops the compile and names itself.
fn main() {
    let mut v = vec![1, 2, 3];
    v.select_nth_unstable(1);
    println!("{:?}", v);
}
