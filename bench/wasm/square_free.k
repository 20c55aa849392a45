// Counts the square-free numbers below a million by trial division.
fn main() {
    let limit: u64 = 1_000_000;
    let mut count: u64 = 0;
    for n in 1..limit {
        let mut free = true;
        let mut d: u64 = 2;
        while d * d <= n {
            if n % (d * d) == 0 {
                free = false;
                break;
            }
            d += 1;
        }
        if free {
            count += 1;
        }
    }
    println!("{}", count);
}
