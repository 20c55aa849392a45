fn main() -> i64 {
    let mut i = 0;
    let mut s = 0;
    while i - 5 != 0 {
        i = i + 1;
        if i == 2 {
            continue;
        }
        s = s + i;
    }
    i * 1000 + s
}
