const fn tri(n: i64) -> i64 {
    let mut s = 0;
    for i in 1..=n {
        s = s + i;
    }
    s
}

fn main() -> i64 {
    let k = 4;
    tri(4) * 100 + tri(k)
}
