fn main() -> i64 {
    let mut s = 0;
    for i in 0..10 {
        if i == 5 { break; }
        s = s + i;
    }
    s
}
