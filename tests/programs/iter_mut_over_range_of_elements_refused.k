fn main() {
    let mut scores = vec![3, 1, 2];
    for s in scores[1..].iter_mut() {
        *s += 100;
    }
    println!("{:?}", scores);
}
