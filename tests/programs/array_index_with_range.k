// Arrays have no slices: indexing one with a range stops the compile
// instead of reading an element number out of the range.
fn main() -> i64 {
    let a = [1, 2, 3, 4];
    let middle = a[1..3];
    middle[0]
}
