fn search(limit: i64) -> i64 {
    for i in 1..limit {
        for j in 1..limit {
            if i * j == 42 && i < j { return i * 100 + j; }
        }
    }
    0
}
fn main() -> i64 {
    println(search(50));
    let big = 9223372036854775807;
    println(big + 1);
    println(1 << 62);
    println(-16 >> 2);
    println((-7) % 3);
    let mut k = 0;
    while search(k) == 0 { k = k + 1; }
    k
}
