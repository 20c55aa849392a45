// Array sizes written as constant expressions: `N + 1`, `2 * K`, a const fn
// call and a constant of the function itself each make that many elements.
const N: i64 = 4;
const K: i64 = 3;

const fn cells(rows: i64, cols: i64) -> i64 { rows * cols }

fn main() -> i64 {
    let mut counts = [0; N + 1];
    counts[N] = 9;
    println(counts[N]);
    println(counts.len());

    let pairs = [1; 2 * K];
    println(pairs.len());

    let grid = [5; cells(K, 2)];
    println(grid[5] + grid.len());

    const LOCAL: i64 = N - 1;
    let small = [2; LOCAL * 2];
    println(small.len());

    let mut sum = 0;
    for c in counts { sum += c; }
    sum
}
