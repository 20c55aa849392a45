// A range of an array's elements is a vector of them.
fn main() -> i64 {
    let a = [1, 2, 3, 4];
    let middle = a[1..3];
    middle[0] + middle.len() as i64
}
