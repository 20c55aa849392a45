// `vec![None; n]` whose payload the first `v[i] = Some(x)` gives: reads
// placed before that store (in a loop, a memo table) know the payload too.
fn cost(i: usize, memo: &mut Vec<Option<f64>>) -> f64 {
    if let Some(v) = memo[i] { return v; }
    let r = if i < 2 { 1.5 } else { cost(i - 1, memo) + cost(i - 2, memo) * 0.5 };
    memo[i] = Some(r);
    r
}
fn main() {
    let mut memo = vec![None; 10];
    println!("{:.3}", cost(9, &mut memo));
    let mut names = vec![None; 3];
    for round in 0..2 {
        for i in 0..3 {
            if let Some(n) = &names[i] { println!("round {} slot {} has {}", round, i, n); }
            names[i] = Some(format!("n{}", i * 10 + round));
        }
    }
    let mut best = vec![None; 2];
    for k in 0..4 {
        let slot = k % 2;
        match best[slot] {
            Some(b) if b > k as f64 * 1.5 => {}
            _ => best[slot] = Some(k as f64 * 1.5),
        }
    }
    println!("{:?}", best);
}
