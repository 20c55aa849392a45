// Operators on a program's own types through the std::ops traits and a
// hand-written PartialEq, as a Rust user writes them.
use std::fmt;
use std::ops::{Add, AddAssign, Mul, Neg, Sub};

#[derive(Debug, Clone, Copy, PartialEq)]
struct Vec2 {
    x: f64,
    y: f64,
}

impl Add for Vec2 {
    type Output = Vec2;
    fn add(self, other: Vec2) -> Vec2 {
        Vec2 { x: self.x + other.x, y: self.y + other.y }
    }
}

impl Sub for Vec2 {
    type Output = Self;
    fn sub(self, other: Self) -> Self::Output {
        Vec2 { x: self.x - other.x, y: self.y - other.y }
    }
}

impl Mul<f64> for Vec2 {
    type Output = Vec2;
    fn mul(self, k: f64) -> Vec2 {
        Vec2 { x: self.x * k, y: self.y * k }
    }
}

impl Neg for Vec2 {
    type Output = Vec2;
    fn neg(self) -> Vec2 {
        Vec2 { x: -self.x, y: -self.y }
    }
}

impl AddAssign for Vec2 {
    fn add_assign(&mut self, other: Vec2) {
        self.x += other.x;
        self.y += other.y;
    }
}

impl fmt::Display for Vec2 {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "({:.2}, {:.2})", self.x, self.y)
    }
}

struct Fraction {
    num: i64,
    den: i64,
}

impl PartialEq for Fraction {
    fn eq(&self, other: &Fraction) -> bool {
        self.num * other.den == other.num * self.den
    }
}

fn main() {
    let a = Vec2 { x: 1.5, y: -2.0 };
    let b = Vec2 { x: 0.25, y: 4.0 };
    println!("{}", a + b);
    println!("{}", a - b);
    println!("{}", a * 2.0);
    println!("{}", -a);
    let mut p = Vec2 { x: 0.0, y: 0.0 };
    for _ in 0..3 {
        p += b;
    }
    println!("{}", p);
    println!("{:?}", a + b * 2.0);
    let half = Fraction { num: 1, den: 2 };
    let two_quarters = Fraction { num: 2, den: 4 };
    let third = Fraction { num: 1, den: 3 };
    println!("{} {} {}", half == two_quarters, half == third, half != third);
    println!("{} {}", a == a, a == b);
}
