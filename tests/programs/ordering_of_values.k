// `cmp` and `partial_cmp` of numbers, text and tuples give an `Ordering`,
// matched by its variants (also as `std::cmp::Ordering::..`), compared,
// reversed and chained; `max` and `min` of text compare by bytes.
use std::cmp::Ordering;

fn verdict(guess: i64, secret: i64) -> &'static str {
    match guess.cmp(&secret) {
        Ordering::Less => "too small",
        Ordering::Greater => "too big",
        Ordering::Equal => "you win",
    }
}

fn main() {
    for guess in [50, 75, 62] {
        println!("{}: {}", guess, verdict(guess, 62));
    }
    let o = "apple".cmp("banana");
    println!("{} {} {}", o == Ordering::Less, o.reverse() == Ordering::Greater, o.is_lt());
    let t = (2, "x").cmp(&(2, "w"));
    match t {
        std::cmp::Ordering::Greater => println!("tuple greater"),
        _ => println!("tuple not greater"),
    }
    let chained = 3.cmp(&3).then_with(|| "b".cmp("a"));
    println!("{}", chained == Ordering::Greater);
    let zero = 0.0;
    let nan: f64 = zero / zero;
    println!("{} {}", 1.5f64.partial_cmp(&2.5).unwrap() == Ordering::Less, nan.partial_cmp(&1.0).is_none());
    let names = vec!["pear", "fig", "apple", "kiwi"];
    println!("{} {}", names.iter().max().unwrap(), names.iter().min().unwrap());
    let longest = names.iter().max_by(|a, b| a.len().cmp(&b.len())).unwrap();
    let shortest = names.iter().min_by_key(|s| s.len()).unwrap();
    println!("{} {}", longest, shortest);
    let mut sorted = names.clone();
    sorted.sort_by(|a, b| a.len().cmp(&b.len()).then(b.cmp(a)));
    println!("{:?}", sorted);
}
