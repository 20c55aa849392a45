// `std::mem::swap`, `replace` and `take` move values between places; a unit
// struct is a type whose name is its one value.
use std::mem;

#[derive(Debug, Clone, Copy, PartialEq)]
struct Unit;

#[derive(Debug)]
struct Buffer {
    name: String,
    lines: Vec<String>,
}

struct Player;

impl Player {
    fn name(&self) -> &str {
        "player one"
    }
}

fn swap_ends(v: &mut Vec<i32>) {
    let last = v.len() - 1;
    v.swap(0, last);
}

fn rotate(a: &mut i64, b: &mut i64) {
    std::mem::swap(a, b);
}

fn main() {
    let mut a = 1;
    let mut b = 2;
    std::mem::swap(&mut a, &mut b);
    println!("{} {}", a, b);
    rotate(&mut a, &mut b);
    println!("{} {}", a, b);
    let mut left = String::from("left");
    let mut right = String::from("right");
    mem::swap(&mut left, &mut right);
    println!("{} {}", left, right);
    let mut v = vec![1, 2];
    let old = std::mem::replace(&mut v, vec![9]);
    println!("{:?} {:?}", old, v);
    let t = std::mem::take(&mut v);
    println!("{:?} {:?} {}", t, v, v.is_empty());
    let mut buf = Buffer { name: "draft".to_string(), lines: vec!["a".to_string(), "b".to_string()] };
    let taken = mem::take(&mut buf.lines);
    let old_name = mem::replace(&mut buf.name, "empty".to_string());
    println!("{:?} {} {:?}", taken, old_name, buf);
    let mut p = Buffer { name: "p".to_string(), lines: vec![] };
    let mut q = Buffer { name: "q".to_string(), lines: vec!["x".to_string()] };
    mem::swap(&mut p, &mut q);
    println!("{} {:?} / {} {:?}", p.name, p.lines, q.name, q.lines);
    let mut n = 5u32;
    let was = mem::take(&mut n);
    println!("{} {}", was, n);
    let mut w = vec![3, 4, 5];
    swap_ends(&mut w);
    println!("{:?}", w);
    let u = Unit;
    let same = Unit {};
    println!("{:?} {}", u, u == same);
    println!("{}", Player.name());
}
