// Primes kept in a Vec, then looked up with `contains`.
fn main() {
    let mut primes: Vec<u64> = Vec::new();
    let mut n: u64 = 2;
    while primes.len() < 60000 {
        let mut prime = true;
        for &p in primes.iter() {
            if p * p > n { break; }
            if n % p == 0 { prime = false; break; }
        }
        if prime { primes.push(n); }
        n += 1;
    }
    let mut hits = 0;
    for k in 0..20000u64 {
        if primes.contains(&(k * 37 + 1)) { hits += 1; }
    }
    println!("{} {}", primes[primes.len() - 1], hits);
}
