fn main() -> i64 {
    let mut n = 0;
    for k in 1..1.5 {
        n = n + 1;
    }
    n
}
