// Shared borrows of numbers held in struct fields, trait methods, generic
// functions and closures given to them read the values borrowed.
use std::fmt::Display;
struct View<'a> { value: &'a i64, label: &'a str }
trait Scorer { fn score(&self, x: &i64) -> i64; }
struct Doubler;
impl Scorer for Doubler { fn score(&self, x: &i64) -> i64 { x * 2 } }
fn biggest<T: PartialOrd + Copy>(items: &[T]) -> T {
    let mut best = items[0];
    for &item in items { if item > best { best = item; } }
    best
}
fn pick<'a>(a: &'a i64, b: &'a i64) -> &'a i64 { if a > b { a } else { b } }
fn describe<T: Display>(x: &T) -> String { format!("[{}]", x) }
fn count_above(v: &Vec<i64>, limit: &i64) -> usize { v.iter().filter(|&x| x > limit).count() }
fn apply<F: Fn(&i64) -> i64>(f: F, x: i64) -> i64 { f(&x) }
fn main() {
    let n = 42;
    let view = View { value: &n, label: "answer" };
    println!("{} = {}", view.label, view.value);
    println!("{}", *view.value + 1);
    let d = Doubler;
    println!("{}", d.score(&21));
    println!("{}", biggest(&[3, 9, 2]));
    println!("{}", biggest(&[1.5, 0.5]));
    let (a, b) = (7, 11);
    println!("{}", pick(&a, &b));
    println!("{} {}", describe(&3.25), describe(&'z'));
    println!("{}", count_above(&vec![1, 5, 10, 20], &6));
    println!("{}", apply(|x| x + 100, 5));
    println!("{}", apply(|x: &i64| *x * *x, 7));
    let scores = vec![("amy", 90), ("bob", 72)];
    let best = scores.iter().max_by_key(|(_, s)| *s).unwrap();
    println!("{} {}", best.0, best.1);
    let names: Vec<&str> = scores.iter().map(|(name, _)| *name).collect();
    println!("{:?}", names);
    let mut sorted = vec![5, 3, 8];
    sorted.sort_by(|a: &i64, b: &i64| b.cmp(a));
    println!("{:?}", sorted);
    let total: f64 = [1.5, 2.5].iter().map(|x: &f64| x * 2.0).sum();
    println!("{}", total);
}
