// An inclusive end past every index stops the program, as b + 1 would wrap.
fn main() {
    let v = vec![1, 2, 3];
    let end = usize::MAX;
    println!("{:?}", &v[..=v.len() - 1]);
    println!("{:?}", &v[..=end]);
}
