// The size of `[v; n]` must be known while compiling.
fn main() -> i64 {
    let n = 3;
    let table = [0; n + 1];
    table[n]
}
