fn bump(x: &mut i64) {
    *x += 1;
}

fn largest(a: &[i64; 4]) -> i64 {
    let mut best = a[0];
    for i in 1..4 {
        if a[i] > best {
            best = a[i];
        }
    }
    best
}

fn swap_first(a: &mut [i64; 4]) {
    let t = a[0];
    a[0] = a[3];
    a[3] = t;
}

fn main() -> i64 {
    let mut c = 0;
    bump(&mut c);
    bump(&mut c);
    let mut xs = [3, 9, 2, 5];
    swap_first(&mut xs);
    let r = &xs;
    println(largest(r));
    c + xs[0]
}
