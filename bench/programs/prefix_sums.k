// Arrays: prefix sums over 100,000 integers, then range sums read from them.
fn build(xs: &[i64; 100000], sums: &mut [i64; 100000]) {
    let mut s = 0;
    for i in 0..100000 {
        s = (s + xs[i]) % 1000000007;
        sums[i] = s;
    }
}

fn main() -> i64 {
    let mut xs = [0; 100000];
    let mut sums = [0; 100000];
    for i in 0..100000 { xs[i] = (i * 7919) % 10007; }
    let mut check = 0;
    for round in 0..200 {
        xs[round] = round;
        build(&xs, &mut sums);
        for q in 0..1000 {
            let lo = (q * 37 + round) % 50000;
            let hi = lo + 40000;
            check = (check + sums[hi] - sums[lo] + 1000000007) % 1000000007;
        }
    }
    println(check);
    0
}
