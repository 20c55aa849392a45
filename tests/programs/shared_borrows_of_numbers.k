// Shared borrows of numbers, floats, chars and bools read their values
// wherever they come from: `&x`, parameters and results declared `&i64`,
// iterator elements, `max()`/`first()`, and closures declaring `|n: &i64|`.
use std::collections::HashMap;
use std::collections::HashSet;

struct Counter { count: i64, ratio: f64 }

impl Counter {
    fn count(&self) -> &i64 { &self.count }
    fn ratio_ref(&self) -> &f64 { &self.ratio }
}

fn largest(list: &[i64]) -> &i64 {
    let mut largest = &list[0];
    for item in list {
        if item > largest {
            largest = item;
        }
    }
    largest
}

fn largest_f(list: &[f64]) -> f64 {
    let mut best = list[0];
    for &x in list.iter() {
        if x > best { best = x; }
    }
    best
}

fn add1(x: &i64) -> i64 { x + 1 }
fn dbl(x: &i64) -> i64 { *x * 2 }
fn half(x: &f64) -> f64 { x / 2.0 }
fn is_big(x: &i64, limit: &i64) -> bool { x > limit }
fn scale(v: &[f64], k: &f64) -> Vec<f64> { v.iter().map(|x| x * k).collect() }
fn bump(x: &mut i64) { *x += 1; }
fn show<T: std::fmt::Display>(x: &T) -> String { format!("<{}>", x) }

fn main() {
    let v = vec![34, 50, 25, 100, 65];
    println!("largest {}", largest(&v));
    println!("largest_f {}", largest_f(&[1.5, 9.25, 3.0]));
    let a = 3;
    let b = 3;
    println!("eq {} {}", &a == &b, &a < &b);
    let ra = &a;
    println!("ra {} {}", ra, *ra + 1);
    println!("add1 {} {} {}", add1(&a), add1(&7), dbl(&a));
    for x in v.iter() { print!("{} ", dbl(x)); }
    println!();
    for x in &v { print!("{} ", add1(x)); }
    println!();
    let m: Vec<i64> = v.iter().map(|n| dbl(n)).collect();
    println!("{:?}", m);
    let d: Vec<i64> = v.iter().map(|n: &i64| *n * 2).collect();
    println!("{:?}", d);
    let s: i64 = v.iter().filter(|n: &&i64| **n > 40).sum();
    println!("sum {}", s);
    let g = |x: &i64| x * 10;
    println!("g {}", g(&a));
    let mx = v.iter().max().unwrap();
    println!("mx {} {}", mx, *mx + 1);
    let f = v.first().unwrap();
    println!("first {} {}", dbl(f), is_big(f, &30));
    println!("half {}", half(&5.0));
    let mut c = 1;
    bump(&mut c);
    bump(&mut c);
    println!("c {}", c);
    let k = Counter { count: 7, ratio: 0.5 };
    println!("count {} {} {}", k.count(), *k.count() + 1, k.ratio_ref());
    println!("show {} {}", show(&5), show(&"hi"));
    let mut hm: HashMap<i64, i64> = HashMap::new();
    let key = 4;
    hm.insert(key, 16);
    println!("hm {:?} {}", hm.get(&key), hm.contains_key(&key));
    let hs: HashSet<i64> = v.iter().cloned().collect();
    let probe = 25;
    println!("hs {} {}", hs.contains(&probe), v.contains(&probe));
    let pos = v.iter().position(|&x| x == 100);
    println!("pos {:?}", pos);
    let refs: Vec<&i64> = v.iter().filter(|x| **x > 40).collect();
    println!("refs {:?} {}", refs, *refs[0] + 1);
    let total: i64 = refs.iter().map(|x| **x).sum();
    println!("total {}", total);
    let p = &a as *const i64;
    println!("raw {}", unsafe { *p });
    let opt: Option<&i64> = v.get(2);
    if let Some(x) = opt { println!("opt {}", x + 1); }
    match v.iter().min() { Some(&m) => println!("min {}", m), None => println!("none") }
    let t = (1, 2);
    let (ref x, y) = t;
    println!("tuple {} {}", x, y);
    let k = 1.5;
    println!("{:?}", scale(&[1.0, 2.0], &k));
    let xs = vec![1.5, 2.5];
    let m = xs.iter().fold(0.0, |a, b| a + b);
    println!("{}", m);
    let big: Vec<&f64> = xs.iter().filter(|x| **x > 2.0).collect();
    println!("{:?}", big);
    let r: &f64 = &k;
    println!("{:.2}", r * 2.0);
    let c = 'x';
    let rc = &c;
    println!("{} {}", rc, *rc == 'x');
    let flag = true;
    let rf = &flag;
    println!("{}", !*rf);
}
