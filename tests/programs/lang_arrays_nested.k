fn main() -> i64 {
    let mut grid = [[1, 2, 3], [4, 5, 6]];
    grid[1][2] = 60;
    let mut s = 0;
    for r in 0..2 { for c in 0..3 { s = s + grid[r][c]; } }
    println(s);
    let mut g = [[0; 3]; 2];
    g[0][1] = 5;
    println(g[1][1]);
    println(grid[1].len());
    s + pick()
}
const PRIMES: [i64; 4] = [2, 3, 5, 7];
const N: i64 = 3;
fn pick() -> i64 { PRIMES[2] * 10 + PRIMES[N] }
