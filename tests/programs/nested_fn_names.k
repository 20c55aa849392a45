// Helpers of one name written in several bodies, beside a module-level
// function and a method of that name: each call finds the one its block sees.
fn step(x: i64) -> i64 { x + 1000 }

fn doubled(v: &[i64]) -> Vec<i64> {
    fn step(x: i64) -> i64 { x * 2 }
    v.iter().map(|&x| step(x)).collect()
}

fn total(v: &[i64]) -> i64 {
    fn step(acc: i64, x: i64) -> i64 { acc + x }
    let mut acc = 0;
    for &x in v { acc = step(acc, x); }
    acc
}

fn depth(n: u32) -> u32 {
    fn go(n: u32) -> u32 { if n == 0 { 0 } else { 1 + go(n / 2) } }
    go(n)
}

fn inner_block(n: i64) -> i64 {
    fn go(x: i64) -> i64 { x - 1 }
    let a = {
        fn go(x: i64) -> i64 { x * 10 }
        go(n)
    };
    let f = go;
    a + go(n) + f(100)
}

struct Tree { vals: Vec<i32> }

impl Tree {
    fn go(&self) -> i32 { self.vals.len() as i32 }
    fn sum(&self) -> i32 {
        fn go(v: &[i32]) -> i32 { if v.is_empty() { 0 } else { v[0] + go(&v[1..]) } }
        go(&self.vals)
    }
    fn max(&self) -> i32 {
        fn go(v: &[i32], best: i32) -> i32 { match v.split_first() { None => best, Some((h, t)) => go(t, best.max(*h)) } }
        go(&self.vals, i32::MIN)
    }
}

fn main() {
    let v = vec![3, 4, 5];
    println!("{:?} {} {}", doubled(&v), total(&v), step(1));
    println!("{} {}", depth(37), inner_block(7));
    let t = Tree { vals: vec![4, 9, -2, 7] };
    println!("{} {} {}", t.sum(), t.max(), t.go());
}
