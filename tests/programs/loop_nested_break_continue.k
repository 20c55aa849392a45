fn find(limit: i64) -> i64 {
    let mut i = 0;
    while true {
        if i * i > limit { return i; }
        i = i + 1;
    }
    0 - 1
}
fn nested() -> i64 {
    let mut c = 0;
    for i in 0..10 {
        for j in 0..10 {
            if j > i { break; }
            if (i + j) % 3 == 0 { continue; }
            c = c + 1;
        }
    }
    c
}
fn main() -> i64 {
    println(find(50));
    println(nested());
    let mut x = 10;
    x += 5;
    x -= 3;
    x *= 2;
    x
}
