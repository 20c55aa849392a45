// A recursion without end says so instead of dying without a word.
fn down(n: i64) -> i64 {
    if n < 0 {
        return 0;
    }
    down(n + 1) + down(n + 2)
}

fn main() -> i64 {
    println(1);
    down(0)
}
