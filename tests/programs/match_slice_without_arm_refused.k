fn head_or_pair(v: &[i64]) -> i64 {
    match v {
        [] => 0,
        [x] => *x,
    }
}

fn main() {
    println!("{}", head_or_pair(&[]));
    println!("{}", head_or_pair(&[7]));
    println!("{}", head_or_pair(&[1, 2]));
}
