fn fact(n: i64) -> i64 { if n <= 1 { 1 } else { n * fact(n - 1) } }
fn even(n: i64) -> bool { if n == 0 { true } else { odd(n - 1) } }
fn odd(n: i64) -> bool { if n == 0 { false } else { even(n - 1) } }
fn ack(m: i64, n: i64) -> i64 {
    if m == 0 { return n + 1; }
    if n == 0 { return ack(m - 1, 1); }
    ack(m - 1, ack(m, n - 1))
}
fn apply(x: i64) -> i64 { twice(twice(x)) }
fn twice(x: i64) -> i64 { x * 2 }
fn main() -> i64 {
    println(fact(10));
    println(even(10));
    println(odd(7));
    println(ack(2, 3));
    println(apply(3));
    fact(5)
}
