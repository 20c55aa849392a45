// A range's bounds are whole arithmetic expressions: `0..n - 1` runs n - 1
// times, `1..=k * 2` to k * 2, and comparisons take ranges' neighbours last.
fn main() -> i64 {
    let n = 5;
    let mut runs = 0;
    for i in 0..n - 1 { runs += 1; }
    println(runs);

    let k = 3;
    let mut last = 0;
    for i in 1..=k * 2 { last = i; }
    println(last);

    let xs = [4, 8, 15, 16, 23, 42];
    let mut pairs = 0;
    for i in 0..xs.len() - 1 {
        if xs[i] < xs[i + 1] { pairs += 1; }
    }
    println(pairs);

    let mut s = 0;
    for i in n - 2..n + 1 { s += i; }
    println(s);

    let window = n - 3..=n - 1;
    let mut w = 0;
    for i in window { w = w * 10 + i; }
    println(w);

    let mut shifted = 0;
    for i in 1 << 1..2 << 1 { shifted += i; }
    shifted
}
