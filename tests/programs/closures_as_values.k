// Closures as values: called through a variable, passed to `fn(..)` and
// `impl Fn` parameters, returned, capturing by copy (`move` keeps its own
// copy across calls) and, without `move`, changing the variable they assign.
struct Counter {
    count: i64,
}

fn compose(f: fn(i64) -> i64, g: fn(i64) -> i64, x: i64) -> i64 {
    g(f(x))
}

fn apply_twice(f: impl Fn(i64) -> i64, x: i64) -> i64 {
    f(f(x))
}

fn make_scaler(factor: f64) -> impl Fn(f64) -> f64 {
    move |x| x * factor
}

fn square(x: i64) -> i64 {
    x * x
}

fn sum_with(values: [i64; 4], f: fn(i64) -> i64) -> i64 {
    let mut total = 0;
    for v in values {
        total += f(v);
    }
    total
}

fn main() {
    let offset = 10;
    let scale = 3;
    let affine = |x| x * scale + offset;
    println!("affine(4) = {}", affine(4));
    println!("compose = {}", compose(square, |x| x + 1, 3));
    println!("twice = {}", apply_twice(|x| x * 2, 5));
    let half = make_scaler(0.5);
    println!("half = {}", half(9.0));
    let f = square;
    println!("f(7) = {}", f(7));
    println!("sum = {}", sum_with([1, 2, 3, 4], square));
    let mut count = 0;
    let mut inc = || count += 1;
    inc();
    inc();
    println!("count = {}", count);
    let mut total = 100;
    let mut own = move |d: i64| {
        total += d;
        total
    };
    println!("own = {} {}", own(1), own(2));
    println!("total = {}", total);
    let add = |a: f64, b: f64| -> f64 { a + b };
    println!("{}", add(1.5, 2.25));
    let greet = |name: &str| format!("hello, {}", name);
    println!("{}", greet("kivo"));
    let is_even = |n: i64| n % 2 == 0;
    if is_even(10) {
        println!("even");
    }
    println!("{}", (|x: i64| x + 1)(41));
    let c = Counter { count: 5 };
    let get = move || c.count * 2;
    println!("{}", get());
}
