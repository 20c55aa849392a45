// fib(40) would take 331 million calls at compile time. Calls count against
// the compile's evaluation budget like loop iterations do, so F stops there
// and is computed when the program runs; SMALL fits and is folded. Nothing
// printed claims F was evaluated.
const fn fib(n: i64) -> i64 {
    if n < 2 { n } else { fib(n - 1) + fib(n - 2) }
}

const SMALL: i64 = fib(20);
const F: i64 = fib(40);

fn main() -> i64 {
    println(SMALL);
    println(F);
    0
}
