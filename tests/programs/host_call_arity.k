// A host function called with too few arguments would read a register
// nothing set.
fn main() -> i64 {
    let v = vec_new();
    0
}
