// Recursion: lattice paths counted by two calls per level, two parameters.
fn paths(r: i64, c: i64) -> i64 {
    if r == 0 || c == 0 { return 1; }
    paths(r - 1, c) + paths(r, c - 1)
}

fn main() -> i64 {
    let mut total = 0;
    for k in 0..3 {
        total = total + paths(14 + k % 2, 14);
    }
    println(total);
    0
}
