// Type parameters bound by the closures handed to a generic function:
// through `impl Fn`, a `F: Fn(..)` bound, a where clause and a boxed closure.
use std::fmt::Display;

fn compose<A, B, C>(f: impl Fn(A) -> B, g: impl Fn(B) -> C) -> impl Fn(A) -> C {
    move |x| g(f(x))
}

fn apply_twice<T, F>(f: F, x: T) -> T
where
    F: Fn(T) -> T,
{
    f(f(x))
}

fn pick<T: Copy, P: Fn(T) -> bool>(xs: &[T], keep: P, fallback: T) -> T {
    for &x in xs {
        if keep(x) {
            return x;
        }
    }
    fallback
}

fn count_if<T, F>(xs: &[T], f: F) -> usize
where
    F: Fn(&T) -> bool,
{
    xs.iter().filter(|x| f(x)).count()
}

fn apply<T, F: Fn(T) -> T>(f: F, x: T) -> T {
    f(x)
}

// Lifetime and `?Sized` bounds leave the parameters after them in place.
fn boxed<A: 'static, B: 'static>(f: Box<dyn Fn(A) -> B>) -> Box<dyn Fn(A) -> B> {
    f
}

fn show<T: ?Sized + Display, U: Display>(label: &T, value: U) -> String {
    format!("{}={}", label, value)
}

fn main() {
    let shout = compose(|s: &str| s.len(), |n: usize| format!("<{}>", n));
    println!("{}", shout("hello"));
    let half_then_triple = compose(|x: i64| x as f64 / 2.0, |y: f64| y * 3.0);
    println!("{}", half_then_triple(5));
    let root_text = compose(|x: f64| x.sqrt(), |y: f64| format!("{:.3}", y));
    println!("{}", root_text(2.0));

    println!("{}", apply_twice(|s: String| s + "!", String::from("hi")));
    println!("{}", apply_twice(|v: f64| v * 1.5, 2.0));

    println!("{}", pick(&[1.5, 2.5, 3.5], |v: f64| v > 2.0, 0.0));
    println!("{}", pick(&['a', 'B', 'c'], |c: char| c.is_uppercase(), '?'));
    // Closure parameters left unwritten take the types the slice binds.
    println!("{}", pick(&[0.25, 0.75], |v| v > 0.5, 0.0));
    println!("{}", count_if(&[0.5, 1.5, 2.5], |x| *x > 1.0));
    let fruit = vec![String::from("apple"), String::from("kiwi")];
    println!("{}", count_if(&fruit, |w| w.len() > 4));

    // ..and from the arguments after the closure.
    println!("{}", apply(|x| x + x, 1.5));
    let rate = 0.5;
    println!("{}", apply(move |x| x * rate, 3.0));
    println!("{}", apply(|s| s + "?", String::from("why")));
    println!("{}", apply(|n| n * 3, 7));

    let halve = boxed(Box::new(|n: i64| n as f64 * 0.5));
    println!("{}", halve(3));
    println!("{}", show("ratio", 0.25));
}
