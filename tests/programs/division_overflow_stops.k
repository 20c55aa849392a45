// i64::MIN / -1 has no i64 quotient: the program stops, as Rust's does,
// after what it printed before. Division by -1 elsewhere is plain negation.
fn average_step(total: i64, steps: i64) -> i64 {
    total / steps
}

fn main() {
    println!("{} {}", average_step(-12, -1), average_step(12, -4));
    println!("{:?} {:?}", i64::MIN.checked_div(-1), i64::MIN.checked_rem(-1));
    println!("{}", 7 % -1);
    println!("{}", average_step(i64::MIN, -1));
}
