fn main() {
    let mut v = vec![5, 3, 1, 4];
    v[1..3].sort();
    let part = &mut v[0..2];
    part[0] = 9;
    println!("{:?}", v);
}
