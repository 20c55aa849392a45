// An iterator method with no lowering stops the compile and names itself.
fn main() {
    let v = vec![1, 2, 3];
    let mut it = v.iter().map(|x| x * 2).cycle();
    println!("{:?}", it.next());
}
