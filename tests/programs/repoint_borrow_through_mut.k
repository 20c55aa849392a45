// `*slot = to` through a `&mut &T` makes the borrow point elsewhere; the
// value first borrowed keeps its own. So does a borrow given to a map's
// entry of borrows.
use std::collections::HashMap;

#[derive(Debug)]
struct P { v: i32 }

fn repoint<'a>(slot: &mut &'a P, to: &'a P) { *slot = to; }
fn keep_larger<'a>(slot: &mut &'a [i32; 2], to: &'a [i32; 2]) {
    if to[0] > slot[0] { *slot = to; }
}

fn main() {
    let a = P { v: 1 };
    let b = P { v: 2 };
    let mut r = &a;
    println!("{}", r.v);
    repoint(&mut r, &b);
    println!("{} {} {}", r.v, a.v, b.v);

    let mut m: HashMap<i32, &P> = HashMap::new();
    *m.entry(1).or_insert(&a) = &b;
    *m.entry(2).or_insert(&b) = &a;
    println!("{} {} {} {}", m[&1].v, m[&2].v, a.v, b.v);

    let x = [1, 2];
    let y = [5, 6];
    let mut best = &x;
    keep_larger(&mut best, &y);
    keep_larger(&mut best, &x);
    println!("{:?} {:?}", best, x);

    let mut names: HashMap<&str, &str> = HashMap::new();
    let s = String::from("zz");
    *names.entry("k").or_insert("a") = &s;
    println!("{:?}", names);
}
