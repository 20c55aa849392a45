// Closures as a Rust programmer writes them: fn items kept in arrays,
// closures that change the collections and text they capture, declared
// results (also through the callable they are stored as) and early
// returns of options.
use std::collections::HashMap;

struct Handler {
    name: String,
    run: Box<dyn Fn(&str) -> String>,
}

fn double(x: i32) -> i32 { x * 2 }
fn square(x: i32) -> i32 { x * x }

fn transform(v: &[i32], f: &dyn Fn(i32) -> i32) -> Vec<i32> {
    v.iter().map(|&x| f(x)).collect()
}

fn make_log() -> impl FnMut(i64) -> usize {
    let mut items: Vec<i64> = Vec::new();
    move |x| { items.push(x); items.len() }
}

fn main() {
    // fn items in an array and a vector, walked and called
    let fns: [fn(i32) -> i32; 2] = [double, square];
    for f in fns { print!("{} ", f(3)); }
    for f in fns.iter() { print!("{} ", f(7)); }
    let table: Vec<fn(i32) -> i32> = vec![square, double];
    let applied: Vec<i32> = table.iter().map(|f| f(6)).collect();
    println!("{:?}", applied);
    let offset = 100;
    println!("{:?}", transform(&[1, 2, 3], &|x| x + offset));

    // closures that change what they capture, many times over
    let mut seen: Vec<i64> = Vec::new();
    let mut add = |w: i64| seen.push(w * w);
    for w in 0..100 { add(w); }
    println!("{} {}", seen.len(), seen[99]);
    let mut text = String::new();
    let mut say = |w: &str| { text.push_str(w); text.push(' '); };
    say("hello");
    say("world");
    println!("[{}]", text.trim_end());
    let mut counts: HashMap<String, i32> = HashMap::new();
    let mut tally = |w: &str| *counts.entry(w.to_string()).or_insert(0) += 1;
    for w in "a b a c a b".split(' ') { tally(w); }
    let mut tallied: Vec<(String, i32)> = counts.into_iter().collect();
    tallied.sort();
    println!("{:?}", tallied);
    let mut log = make_log();
    let mut last = 0;
    for i in 0..50 { last = log(i); }
    println!("log holds {}", last);

    // declared results, written or taken from the callable's type
    let handlers = vec![
        Handler { name: "upper".to_string(), run: Box::new(|s| s.to_uppercase()) },
        Handler { name: "rev".to_string(), run: Box::new(|s| s.chars().rev().collect()) },
    ];
    for h in &handlers { println!("{}: {}", h.name, (h.run)("kivo")); }
    let shout = |s: &str| -> String { s.chars().map(|c| c.to_ascii_uppercase()).collect() };
    let letters = |s: &str| -> Vec<char> { s.chars().collect() };
    println!("{} {:?}", shout("abc"), letters("hi"));
    let half = |x: i32| -> f64 { x as f64 / 2.0 };
    let avg = |xs: &[f64]| -> f64 { xs.iter().sum::<f64>() / xs.len() as f64 };
    println!("{} {}", half(7), avg(&[1.0, 2.0, 4.5]));

    // early returns of options, declared or not
    let first_even = |xs: &[i32]| -> Option<i32> {
        for &x in xs { if x % 2 == 0 { return Some(x); } }
        None
    };
    println!("{:?} {:?}", first_even(&[1, 3, 4, 6]), first_even(&[1]));
    let positive = |n: i32| { if n > 0 { return Some(n); } None };
    let guarded = |n: i32| { if n < 0 { return None; } Some(n * 10) };
    println!("{:?} {:?} {:?} {:?}", positive(3), positive(-1), guarded(-1), guarded(2));
}
