// `!` and unary `-` on a program's struct call its `impl Not` / `impl Neg`.
use std::ops::{Neg, Not};

#[derive(Debug, Clone, Copy)]
struct B { v: bool, n: i64 }

impl Not for B {
    type Output = B;
    fn not(self) -> B { B { v: !self.v, n: self.n + 1 } }
}

impl Neg for B {
    type Output = B;
    fn neg(self) -> B { B { v: self.v, n: -self.n } }
}

fn main() {
    let b = B { v: true, n: 3 };
    let c = !b;
    println!("{:?}", c);
    let d = -b;
    println!("{:?}", d);
    println!("{} {:?}", (!c).n, -(!d));
    let flag = false;
    println!("{} {}", !flag, !5u8);
}
