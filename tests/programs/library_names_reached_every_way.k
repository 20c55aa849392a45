// Library names reached through every kind of `use`, whole paths without
// one, and a program's own names that a library has too.
use std::collections::*;
use std::cmp::Ordering::*;
use std::fmt::{self, Display as Show};
use std::{cell::{Cell, RefCell}, rc::Rc};

mod ledger {
    use super::*;
    pub struct Book { pub marks: Vec<i64> }
    impl Show for Book {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "Book{:?}", self.marks) }
    }
    pub fn tally(m: &BTreeMap<i64, i64>) -> i64 { m.values().sum() }
}

#[derive(Debug, Clone, Copy, PartialEq)]
enum Op { Add, Sub }

struct Ordering { rank: i64 }

fn bump(n: i64) -> i64 { n + 1 }

mod steps {
    use crate::bump;
    pub fn twice(n: i64) -> i64 { bump(n) * 2 }
    pub fn thrice(n: i64) -> i64 { super::bump(n) * 3 }
}

fn local_types() -> i64 {
    struct Pair { a: i64, b: i64 }
    type Wide = i64;
    fn make(a: Wide) -> Pair { Pair { a, b: a + 1 } }
    let p = make(4);
    p.a * p.b
}

fn apply(op: Op, a: i64, b: i64) -> i64 {
    match op { Op::Add => a + b, Op::Sub => a - b }
}

fn word(a: i64, b: i64) -> &'static str {
    match a.cmp(&b) { Less => "less", Equal => "equal", Greater => "greater" }
}

fn describe<T: Show>(t: &T) -> String { format!("<{}>", t) }

fn main() {
    let mut m = BTreeMap::new();
    m.insert(1, 10);
    m.insert(2, 20);
    let book = ledger::Book { marks: vec![3, 4] };
    let shared = Rc::new(RefCell::new(5));
    *shared.borrow_mut() += 1;
    let c = Cell::new(7);
    c.set(c.get() + 1);
    let mut whole = std::collections::HashSet::<i64>::new();
    for k in [1, 2, 2] { whole.insert(k); }
    let order = std::cmp::Ordering::Greater;
    let own = Ordering { rank: 9 };
    println!("{} {} {}", ledger::tally(&m), book, describe(&book));
    println!("{} {} {} {:?}", shared.borrow(), c.get(), whole.len(), order);
    println!("{} {} {:?}", apply(Op::Add, 2, 3), apply(Op::Sub, 2, 3), Op::Add);
    println!("{} {} {}", word(1, 2), word(2, 2), own.rank);
    println!("{} {} {}", steps::twice(1), steps::thrice(1), local_types());
}
