fn min_max(a: [i64; 4]) -> (i64, i64) {
    let mut lo = a[0];
    let mut hi = a[0];
    for x in a {
        if x < lo { lo = x; }
        if x > hi { hi = x; }
    }
    (lo, hi)
}

fn main() -> i64 {
    let (lo, hi) = min_max([5, 1, 9, 3]);
    let pair = (lo, hi);
    let (first, _) = pair;
    println(first);
    let t = (1, true, "x");
    let (a, b, _) = t;
    if b { a + hi } else { lo }
}
