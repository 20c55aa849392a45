fn main() {
    let mut v = vec![Box::new(1), Box::new(2)];
    *v[0] += 5;
    println!("{} {}", v[0], v[1]);
}
