// Operators a number gives with a program type on its right (`impl Mul<V2>
// for f64`, so `2.0 * v`), beside the type's own operators, `Neg`,
// `AddAssign` and `Index`/`IndexMut`. Two impls for one number are told apart
// by the right side.
use std::fmt;
use std::ops::{Add, Mul, Sub, Neg, AddAssign, Index, IndexMut};

#[derive(Debug, Clone, Copy, PartialEq)]
struct V2 { x: f64, y: f64 }

impl Add for V2 { type Output = V2; fn add(self, o: V2) -> V2 { V2 { x: self.x + o.x, y: self.y + o.y } } }
impl Sub for V2 { type Output = V2; fn sub(self, o: V2) -> V2 { V2 { x: self.x - o.x, y: self.y - o.y } } }
impl Mul<f64> for V2 { type Output = V2; fn mul(self, k: f64) -> V2 { V2 { x: self.x * k, y: self.y * k } } }
impl Mul<V2> for f64 { type Output = V2; fn mul(self, v: V2) -> V2 { V2 { x: self * v.x, y: self * v.y } } }
impl Neg for V2 { type Output = V2; fn neg(self) -> V2 { V2 { x: -self.x, y: -self.y } } }
impl AddAssign for V2 { fn add_assign(&mut self, o: V2) { self.x += o.x; self.y += o.y; } }
impl fmt::Display for V2 { fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "({:.1}, {:.1})", self.x, self.y) } }

#[derive(Debug, Clone, Copy)]
struct V3 { x: i64, y: i64, z: i64 }
impl Mul<V3> for f64 { type Output = V3; fn mul(self, v: V3) -> V3 { V3 { x: (self * v.x as f64) as i64, y: (self * v.y as f64) as i64, z: (self * v.z as f64) as i64 } } }
impl Mul<V3> for i32 { type Output = i64; fn mul(self, v: V3) -> i64 { self as i64 * (v.x + v.y + v.z) } }

struct Poly { c: Vec<i64> }
impl Index<usize> for Poly { type Output = i64; fn index(&self, i: usize) -> &i64 { &self.c[i] } }
impl IndexMut<usize> for Poly { fn index_mut(&mut self, i: usize) -> &mut i64 { &mut self.c[i] } }

fn main() {
    let a = V2 { x: 1.0, y: 2.0 };
    let b = V2 { x: 0.5, y: -1.5 };
    println!("{}", a + b);
    println!("{}", a - b);
    println!("{}", a * 3.0);
    println!("{}", 2.0 * a);
    println!("{}", -a);
    let mut c = a;
    c += b;
    c += V2 { x: 10.0, y: 10.0 };
    println!("{} {:?}", c, c == a);
    let mut p = Poly { c: vec![1, 2, 3] };
    p[1] += 40;
    p[0] = p[2] * 7;
    println!("{} {} {}", p[0], p[1], p[2]);
    let vs = vec![a, b, c];
    let mut total = V2 { x: 0.0, y: 0.0 };
    for v in &vs { total += *v; }
    println!("total {}", total);
    let s = vs.iter().fold(V2 { x: 0.0, y: 0.0 }, |acc, v| acc + 0.5 * *v);
    println!("half {}", s);
    let w = V3 { x: 2, y: -4, z: 7 };
    println!("{:?}", 1.5 * w);
    let k: i32 = 3;
    println!("{}", k * w);
    let scaled: Vec<V2> = [1.0, 2.0, 3.0].iter().map(|t| *t * b).collect();
    println!("{:?}", scaled);
}
