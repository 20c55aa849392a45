// Constants inside a function hide top-level ones of their name; one that
// cannot be computed while compiling is computed where it is used.
const K: i64 = 3;

fn evaluated() -> i64 {
    const K: i64 = 5;
    K
}

fn unevaluated() -> i64 {
    const K: i64 = 10 / 0;
    K
}

fn main() -> i64 {
    println(K);
    println(evaluated());
    unevaluated()
}
