// `vec![value; count]`: a table filled with one value, and a grid whose
// rows are vectors of their own (writing one row leaves the others).
fn main() {
    let n = 5;
    let mut dp = vec![0; n + 1];
    dp[0] = 1;
    for i in 1..n + 1 {
        dp[i] = dp[i - 1] * 2;
    }
    println!("{} {}", dp.len(), dp[5]);
    let mut grid = vec![vec![0; 3]; 2];
    grid[0][1] = 7;
    println!("{} {} {}", grid.len(), grid[0][1], grid[1][1]);
    let mut flags = vec![false; 4];
    flags[2] = true;
    println!("{} {}", flags[1], flags[2]);
    let avg = vec![0.5; 2];
    println!("{}", avg[0] + avg[1]);
}
