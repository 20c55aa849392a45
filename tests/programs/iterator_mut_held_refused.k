// A held iterator walks a copy of the elements: one of `iter_mut()`, whose
// writes would be lost, stops the compile.
fn main() {
    let mut v = vec![1, 2, 3];
    let it = v.iter_mut();
    for x in it { *x += 10; }
    println!("{:?}", v);
}
