// Closure parameters written without a type take the types of the first
// call or of the callable they are given to; a bound `F: Fn(..)` and a
// where clause declare a callable parameter.
fn apply_f(f: impl Fn(f64) -> f64, x: f64) -> f64 {
    f(x)
}
fn main() {
    let sq = |x| x * x;
    println!("{}", sq(2.5));
    let k = 1.5;
    println!("{}", apply_f(|v| v + k, 2.0));
    let g = |v| v * 2.0;
    println!("{}", apply_f(g, 4.25));
    let h = sq;
    println!("{}", h(3.0));
    let plus_one = |x: f64| x + 1.0;
    println!("{}", plus_one(2.0));
    generic_bounds();
}

fn apply<F: Fn(i64) -> i64>(f: F, x: i64) -> i64 {
    f(x)
}

fn apply_where<F>(f: F, x: i64) -> i64
where
    F: Fn(i64) -> i64,
{
    f(x)
}

fn generic_bounds() {
    println!("{}", apply(|x| x + 1, 1));
    println!("{}", apply_where(|x| x * 10, 2));
    let fs = [|x: i64| x + 1, |x: i64| x * 2];
    println!("{}", fs[1](5));
}
