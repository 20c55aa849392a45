// `for` runs over ranges, arrays and vectors; over a number it stops the
// compile instead of running zero times.
fn main() -> i64 {
    let limit = 3;
    let mut sum = 0;
    for i in limit { sum += i; }
    sum
}
