// What a derive or a hand-written impl gives: `{:?}`, `.clone()` (also of a borrow), `==` and
// `contains` through options, `+=` by `AddAssign`, and `PartialEq<i64>` beside a derived one.
use std::fmt;
use std::ops::{Add, AddAssign};
use std::rc::Rc;

struct Plain { n: i32 }

fn through_borrow(r: &Plain) -> i32 {
    let s = r.clone();
    s.n + 1
}

enum Shape { Dot, Line(i32), Boxed(Plain) }

struct Money { cents: i64 }
impl PartialEq for Money {
    fn eq(&self, other: &Money) -> bool { self.cents == other.cents }
}
impl fmt::Debug for Money {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "{}c", self.cents) }
}

struct Wrap<T> { inner: T }
impl<T: fmt::Debug> fmt::Debug for Wrap<T> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "W[{:?}]", self.inner) }
}

#[derive(Debug, Clone, Copy, PartialEq)]
struct V { x: i32, y: i32 }
impl Add for V {
    type Output = V;
    fn add(self, o: V) -> V { V { x: self.x + o.x, y: self.y + o.y } }
}

#[derive(Debug, Clone, Copy, PartialEq)]
struct Pair<T> { a: T, b: T }
impl AddAssign for V {
    fn add_assign(&mut self, o: V) { self.x += o.x; self.y += o.y; }
}

#[derive(Debug, PartialEq)]
struct Cents(i64);
impl PartialEq<i64> for Cents {
    fn eq(&self, other: &i64) -> bool { self.0 == *other }
}

fn show<T: fmt::Debug>(t: T) -> String { format!("<{:?}>", t) }

fn main() {
    let p = Plain { n: 4 };
    println!("{}", through_borrow(&p));
    let shapes = vec![Shape::Dot, Shape::Line(3), Shape::Boxed(Plain { n: 2 })];
    for s in &shapes {
        match s {
            Shape::Dot => println!("dot"),
            Shape::Line(n) => println!("line {}", n),
            Shape::Boxed(q) => println!("boxed {}", q.n),
        }
    }
    println!("{}", matches!(shapes[1], Shape::Line(3)));
    let ms = vec![Money { cents: 5 }, Money { cents: 7 }];
    println!("{} {}", ms.contains(&Money { cents: 7 }), ms.contains(&Money { cents: 8 }));
    println!("{}", Some(Money { cents: 1 }) == Some(Money { cents: 1 }));
    println!("{:?}", ms);
    println!("{:?}", Wrap { inner: V { x: 1, y: 2 } });
    let mut v = V { x: 1, y: 1 };
    v = v + V { x: 2, y: 3 };
    println!("{:?}", v);
    let pr = Pair { a: 1.5, b: 2.0 };
    v += V { x: 10, y: 10 };
    println!("{:?} {:?} {}", v, pr, Some(pr) == Some(Pair { a: 1.5, b: 2.0 }));
    println!("{} {}", Cents(5) == 5, Cents(5) == Cents(6));
    println!("{}", show(Some(V { x: 0, y: 9 })));
    let shared = Rc::new(Plain { n: 11 });
    let again = shared.clone();
    println!("{}", again.n + shared.n);
    let o: Option<&Plain> = Some(&p);
    let o2 = o.clone();
    println!("{}", o2.map(|q| q.n).unwrap_or(0));
}
