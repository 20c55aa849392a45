// Gathering parsed numbers into a Result would stop at the first error;
// that is refused rather than read back as a vector.
fn main() {
    let parsed: Result<Vec<i32>, std::num::ParseIntError> = "1,x,3".split(',').map(|x| x.parse::<i32>()).collect();
    println!("{}", parsed.is_err());
}
