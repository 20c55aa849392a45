// Recursion: two calls per level, nothing else.
fn fib(n: i64) -> i64 {
    if n < 2 { return n; }
    fib(n - 1) + fib(n - 2)
}

fn main() -> i64 {
    println(fib(35));
    0
}
