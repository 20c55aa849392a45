fn main() -> i64 {
    let mut s = 0;
    for i in 0..10 {
        if i % 2 == 0 { continue; }
        s = s + i;
    }
    s
}
