fn main() -> i64 {
    let flags = [true, false, 3 > 4];
    let mut n = 0;
    for i in 0..3 { if !flags[i] { n = n + 1; } }
    println(n);
    for f in flags { if !f { n = n + 10; } }
    n
}
