// `use std::cmp::{max, min};` and then `max(a, b)` of numbers, text and the
// program's ordered structs; a closure bound to the name `max` is still
// that closure.
use std::cmp::{max, min};

#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
struct Version {
    major: u32,
    minor: u32,
}

fn widest(rows: &[&str]) -> usize {
    rows.iter().fold(0, |w, r| max(w, r.len()))
}

fn main() {
    println!("{} {} {}", max(3, 9), min(-2, 4), max(2.5, -1.0));
    println!("{} {}", min("pear", "apple"), max('a', 'z'));
    let a = Version { major: 1, minor: 10 };
    let b = Version { major: 1, minor: 2 };
    println!("{:?} {:?}", max(a, b), min(a, b));
    println!("{}", widest(&["ab", "abcde", "abc"]));
    let mut lo = i64::MAX;
    let mut hi = i64::MIN;
    for x in [4, -7, 12, 0] {
        lo = min(lo, x);
        hi = max(hi, x);
    }
    println!("{} {}", lo, hi);
    let max = |a: i32, b: i32| a * 100 + b;
    println!("{}", max(1, 2));
}
