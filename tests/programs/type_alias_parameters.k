type Grid = Vec<Vec<i32>>;
type Num = i64;
fn total(g: &Grid) -> i32 {
    let mut t = 0;
    for row in g.iter() { for v in row.iter() { t += v; } }
    t
}
fn main() {
    let g: Grid = vec![vec![1, 2], vec![3]];
    let n: Num = 5;
    println!("{} {} {:?}", total(&g), n, g);
}
