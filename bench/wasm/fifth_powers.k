// Euler's sum of powers: a^5 + b^5 + c^5 + d^5 = e^5, each sum looked up by
// a binary search of its own over the table of fifth powers.
fn main() {
    let n: usize = 250;
    let mut p5: Vec<i64> = Vec::new();
    for i in 0..n {
        let x = i as i64;
        p5.push(x * x * x * x * x);
    }
    let mut found = 0;
    for a in 1..n {
        for b in a..n {
            for c in b..n {
                for d in c..n {
                    let s = p5[a] + p5[b] + p5[c] + p5[d];
                    let mut lo = 0;
                    let mut hi = n;
                    while lo < hi {
                        let mid = (lo + hi) / 2;
                        if p5[mid] < s { lo = mid + 1; } else { hi = mid; }
                    }
                    if lo < n && p5[lo] == s {
                        println!("{}^5 + {}^5 + {}^5 + {}^5 = {}^5", a, b, c, d, lo);
                        found += 1;
                    }
                }
            }
        }
    }
    println!("{}", found);
}
