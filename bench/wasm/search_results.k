// A binary search per step whose answer is a Result: a cell allocated on
// each call, so the heap grows all the while.
fn main() {
    let table: Vec<u64> = (0..220u64).map(|i| i * i * i).collect();
    let mut hits = 0u64;
    for a in 0..220u64 {
        for b in 0..a {
            for c in 0..b {
                if let Ok(i) = table.binary_search(&(a * a * a - b * b * b + c)) {
                    hits += i as u64;
                }
            }
        }
    }
    println!("{}", hits);
}
