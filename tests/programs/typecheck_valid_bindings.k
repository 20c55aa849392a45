// Valid bindings pass the type check: tuples built and taken apart,
// shadowing, nested blocks, `Option` and `Result` matched with payloads,
// writes through `&mut`.
fn min_max(a: [i64; 4]) -> (i64, i64) {
    let mut lo = a[0];
    let mut hi = a[0];
    for x in a {
        if x < lo { lo = x; }
        if x > hi { hi = x; }
    }
    (lo, hi)
}

fn divide(a: i64, b: i64) -> Option<i64> {
    if b == 0 {
        return None;
    }
    Some(a / b)
}

fn checked(a: i64) -> Result<i64, str> {
    if a < 0 {
        Err("negative")
    } else {
        Ok(a * 2)
    }
}

fn bump(x: &mut i64) {
    *x += 1;
}

fn swap_ends(a: &mut [i64; 4]) {
    let t = a[0];
    a[0] = a[3];
    a[3] = t;
}

fn main() -> i64 {
    let (lo, hi) = min_max([5, 1, 9, 3]);
    let t = (lo, true, "x");
    let (first, flag, _) = t;
    println(first);
    let x = 5;
    let x = x * 2;
    {
        let inner = "inner";
        println(inner);
    }
    let mut total = 0;
    match divide(10, 2) {
        Some(v) => { total += v; },
        None => { total -= 1; }
    }
    if let Some(q) = divide(9, 3) {
        total += q;
    }
    match checked(4) {
        Ok(v) => { total += v; },
        Err(e) => { println(e); }
    }
    let mut c = 0;
    bump(&mut c);
    let mut xs = [3, 9, 2, 5];
    swap_ends(&mut xs);
    println(c + 10);
    if flag { total + hi + x + xs[0] } else { 0 }
}
