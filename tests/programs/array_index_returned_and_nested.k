// Arrays returned by functions and inner arrays are checked too.
fn make() -> [i64; 3] {
    [1, 2, 3]
}

fn main() -> i64 {
    let a = make();
    let grid = [[1, 2], [3, 4]];
    println(grid[1][1]);
    println(a[2]);
    let k = 5;
    grid[1][k]
}
