use std::fmt;
use std::ops::{Add, Neg, Sub};

#[derive(Debug, Clone, Copy, PartialEq)]
struct Pair<T> { a: T, b: T }

impl<T: Add<Output = T>> Add for Pair<T> {
    type Output = Pair<T>;
    fn add(self, o: Self) -> Self { Pair { a: self.a + o.a, b: self.b + o.b } }
}
impl<T: Sub<Output = T>> Sub for Pair<T> {
    type Output = Pair<T>;
    fn sub(self, o: Self) -> Self { Pair { a: self.a - o.a, b: self.b - o.b } }
}
impl<T: Neg<Output = T>> Neg for Pair<T> {
    type Output = Pair<T>;
    fn neg(self) -> Self { Pair { a: -self.a, b: -self.b } }
}
impl<T: fmt::Display> fmt::Display for Pair<T> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "({}, {})", self.a, self.b) }
}

fn main() {
    let p = Pair { a: 1, b: 2 } + Pair { a: 10, b: 20 };
    let q = -Pair { a: 1.5, b: -2.5 };
    let r = Pair { a: 0.25, b: 4.0 } - Pair { a: 1.0, b: 1.0 };
    println!("{:?} {:?} {:?}", p, q, r);
    println!("{} {} {}", -p, q + r, p - Pair { a: 1, b: 1 });
    let mut total = Pair { a: 0.0, b: 0.0 };
    for k in 1..=3 {
        total = total + Pair { a: k as f64 * 0.5, b: -(k as f64) };
    }
    println!("{} {}", total, total == Pair { a: 3.0, b: -6.0 });
}
