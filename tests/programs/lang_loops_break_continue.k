fn main() -> i64 {
    let mut i = 0;
    let mut s = 0;
    while i < 10 {
        i = i + 1;
        if i % 3 == 0 { continue; }
        if i > 8 { break; }
        s = s + i;
    }
    println(s);
    let mut n = 0;
    loop {
        n = n + 2;
        if n >= 9 { break; }
    }
    println(n);
    let mut t = 0;
    for k in 0..5 {
        for j in 0..=k {
            if j == 2 { continue; }
            t = t + j;
        }
    }
    println(t);
    s + n + t
}
