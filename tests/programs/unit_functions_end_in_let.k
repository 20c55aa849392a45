// A function declared to return nothing gives nothing back, even when its
// body ends in a `let`: `main`'s result is the exit status.
fn log_total(xs: &[i64]) {
    let total: i64 = xs.iter().sum();
    println!("total {}", total);
    let doubled = total * 2;
}

fn main() {
    log_total(&[3, 4, 5]);
    let answer = 41;
}
