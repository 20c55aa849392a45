fn main() -> i64 {
    let mut i = 0;
    let mut s = 0;
    while i < 10 {
        s = s + i;
        i = i + 1;
    }
    s
}
