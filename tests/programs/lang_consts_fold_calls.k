const fn fib(n: i64) -> i64 { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } }
const fn is_even(n: i64) -> bool { n % 2 == 0 }
const F10: i64 = fib(10);
const LIMIT: i64 = F10 / 5;
const EVEN: bool = is_even(F10);
fn main() -> i64 {
    println(F10);
    println(LIMIT);
    println(fib(12));
    let k = 7;
    println(fib(k));
    if !is_even(3) { println(1); } else { println(0); }
    if !EVEN { println(1); } else { println(0); }
    if is_even(k) { println(1); } else { println(0); }
    if !is_even(k) { println(1); } else { println(0); }
    let mut s = 0;
    for i in 0..LIMIT { s = s + fib(5); }
    s
}
