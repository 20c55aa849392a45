fn main() -> i64 {
    let a = [1, 2, 3, 4];
    let mut s = 0;
    for e in a {
        if e == 2 {
            continue;
        }
        s = s + e;
    }
    s
}
