fn main() -> i64 {
    let mut s = 7;
    for i in 3..3 {
        s = s + 100;
    }
    s
}
