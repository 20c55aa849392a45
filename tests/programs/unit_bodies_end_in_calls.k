// Bodies that give nothing (loop bodies, branches of an `if` without
// `else`, functions without a result) may end in a call that gives
// nothing, written without `;`.
use std::cell::Cell;
use std::collections::{HashMap, HashSet, VecDeque};

struct Acc { total: i64, seen: Vec<i64> }

impl Acc {
    fn add(&mut self, x: i64) {
        self.total += x;
        self.seen.push(x)
    }
    fn reset(&mut self) { self.seen.clear() }
}

fn note(tag: &str) {
    println!("note {}", tag)
}

fn nothing<T>(_x: T) {}

fn stop(code: i32) -> ! {
    std::process::exit(code)
}

fn unit_tail(v: &mut Vec<i64>) {
    v.sort()
}

fn main() {
    let mut v: Vec<i64> = Vec::new();
    for i in 0..5 {
        v.push(i * 3)
    }
    let mut q = VecDeque::new();
    let mut i = 0;
    while i < 3 {
        i += 1;
        q.push_back(i)
    }
    let mut s = String::new();
    for w in ["a", "b", "c"] {
        s.push_str(w)
    }
    let mut m = HashMap::new();
    for k in 0..3 {
        m.insert(k, k * k);
    }
    let mut hs = HashSet::new();
    for k in 0..3 {
        hs.insert(k % 2);
    }
    let c = Cell::new(0);
    for k in 0..4 {
        c.set(c.get() + k)
    }
    let mut acc = Acc { total: 0, seen: vec![] };
    for k in 1..4 {
        acc.add(k)
    }
    if acc.total > 5 {
        note("big")
    }
    if v.len() > 2 {
        v.swap(0, 1)
    }
    if let Some(x) = v.first() {
        println!("first {}", x)
    }
    let mut a = 1;
    let mut b = 2;
    for _ in 0..3 {
        std::mem::swap(&mut a, &mut b)
    }
    for k in 0..2 {
        match k {
            0 => note("zero"),
            _ => println!("other"),
        }
    }
    let mut n = 0;
    loop {
        n += 1;
        if n == 3 {
            break;
        }
        nothing(n)
    }
    for k in 0..3 {
        v.insert(0, k)
    }
    for _ in 0..2 {
        v.retain(|x| x % 2 == 0)
    }
    let mut t = vec![3, 1, 2];
    unit_tail(&mut t);
    for _ in 0..1 {
        t.reverse()
    }
    for _ in 0..1 {
        drop(t.clone())
    }
    for k in 0..2 {
        {
            let z = k + 1;
            println!("z {}", z)
        }
    }
    let cl = |x: i64| {
        for k in 0..x {
            print!("{} ", k)
        }
        println!()
    };
    cl(3);
    println!("{:?} {:?} {} {} {} {} {} {:?} {} {}", v, q, s, m.len(), hs.len(), c.get(), acc.total, t, a, b);
    acc.reset();
    println!("{}", acc.seen.len());
    if n > 100 {
        stop(1)
    }
}
