// Arrays: the sieve of Eratosthenes below 100,000, run again and again.
fn count_primes(flags: &mut [i64; 100000]) -> i64 {
    let n = 100000;
    for i in 0..n { flags[i] = 1; }
    flags[0] = 0;
    flags[1] = 0;
    let mut p = 2;
    while p * p < n {
        if flags[p] == 1 {
            let mut m = p * p;
            while m < n {
                flags[m] = 0;
                m = m + p;
            }
        }
        p = p + 1;
    }
    let mut count = 0;
    for i in 0..n { count = count + flags[i]; }
    count
}

fn main() -> i64 {
    let mut flags = [0; 100000];
    let mut total = 0;
    for round in 0..300 {
        total = total + count_primes(&mut flags) + round % 2;
    }
    println(total);
    0
}
