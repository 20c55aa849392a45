// A hundred million nested calls need more stack than `main` has in any
// mode: each stops with the same message and status.
fn depth(n: i64) -> i64 {
    if n == 0 {
        return 1;
    }
    let r = depth(n - 1);
    (r * 7 + n) % 1000
}

fn main() -> i64 {
    println(1);
    depth(100000000) % 100
}
