// Arrays: 0/1 knapsack as a 1-D dynamic-programming table, each item's
// pass running from the top capacity down.
fn best(table: &mut [i64; 50001], weights: &[i64; 400], values: &[i64; 400]) -> i64 {
    for c in 0..50001 { table[c] = 0; }
    for k in 0..400 {
        let w = weights[k];
        let v = values[k];
        let mut c = 50000;
        while c >= w {
            let take = table[c - w] + v;
            if take > table[c] { table[c] = take; }
            c = c - 1;
        }
    }
    table[50000]
}

fn main() -> i64 {
    let mut table = [0; 50001];
    let mut weights = [0; 400];
    let mut values = [0; 400];
    let mut x = 7;
    let mut check = 0;
    for round in 0..16 {
        for k in 0..400 {
            x = (x * 1103515245 + 12345) % 2147483648;
            weights[k] = 1 + x % 500;
            values[k] = 1 + (x / 500) % 1000;
        }
        check = (check + best(&mut table, &weights, &values)) % 1000000007;
    }
    println(check);
    0
}
