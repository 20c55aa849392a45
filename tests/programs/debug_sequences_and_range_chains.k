// `{:?}` of vectors and arrays (nested, text quoted) and iterator chains
// over ranges, as Rust programs print and sum them.
fn is_prime(n: i64) -> bool {
    if n < 2 {
        return false;
    }
    let mut i = 2;
    while i * i <= n {
        if n % i == 0 {
            return false;
        }
        i += 1;
    }
    true
}

fn main() {
    let primes: Vec<i64> = (1..30).filter(|n| is_prime(*n)).collect();
    println!("{:?}", primes);
    let squares: Vec<i64> = (1..=5).map(|x| x * x).collect();
    println!("{:?} sum={}", squares, (1..=5).map(|x| x * x).sum::<i64>());
    println!("{}", (1..=10).product::<i64>());
    let words = vec!["apple", "fig"];
    println!("{:?}", words);
    let grid = vec![vec![1, 2], vec![3]];
    println!("{:?}", grid);
    let fs = [0.5, 2.0];
    let shown = format!("{:?}", fs);
    println!("{} ({} chars)", shown, shown.len());
    for i in (0..3).rev() {
        print!("{} ", i);
    }
    println!();
    let evens = (0..10).filter(|x| x % 2 == 0).count();
    println!("{}", evens);
    let empty: Vec<i64> = Vec::new();
    println!("{:?}", empty);
}
