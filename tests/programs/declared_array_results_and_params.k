// Arrays declared in signatures: a returned array is indexed (also straight
// off the call), an array parameter knows its length, and `for` walks both.
fn squares() -> [i64; 5] {
    let mut out = [0; 5];
    for i in 0..5 { out[i] = i * i; }
    out
}

fn sum(xs: [i64; 5]) -> i64 {
    let mut s = 0;
    for x in xs { s += x; }
    s
}

fn count(xs: [i64; 5]) -> i64 { xs.len() }

fn last(xs: [i64; 5]) -> i64 { xs[xs.len() - 1] }

fn main() -> i64 {
    println(squares()[2]);
    let sq = squares();
    println(sq[4]);
    println(sum(sq));
    println(count(sq));
    println(last(sq));
    let mut n = 0;
    for v in squares() { n += v; }
    n
}
