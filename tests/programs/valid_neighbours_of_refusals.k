// Programs close to ones Rust refuses, which are valid and run: `-` on a type with
// `impl Neg`, `?` inside a closure giving an Option, `??` on a nested Option, labels on
// one line, a bare `return` in a function giving nothing, literals at their type's edge.
use std::ops::Neg;
#[derive(Debug, Clone, Copy)]
struct V { x: i64, y: i64 }
impl Neg for V { type Output = V; fn neg(self) -> V { V { x: -self.x, y: -self.y } } }
fn first_even(v: &[i64]) -> Option<i64> { let f = v.iter().find(|x| **x % 2 == 0)?; Some(*f) }
fn flat(o: Option<Option<i64>>) -> Option<i64> { let y = o??; Some(y + 1) }
fn count(v: &[i64]) -> i64 {
    let half = |x: i64| -> Option<i64> { let h = if x % 2 == 0 { Some(x / 2) } else { None }; let q = h?; Some(q) };
    let mut n = 0;
    'outer: for a in v { for b in v { if a * b > 20 { continue 'outer; } n += 1; } }
    'scan: loop { if n > 0 { break 'scan; } n += 1; }
    n + half(8).unwrap_or(0)
}
fn stop(v: &mut Vec<i64>) { if v.len() > 2 { return; } v.push(v.len() as i64); }
fn pick(x: i64) -> i64 { if x > 0 { return x; } loop { return -x; } }
fn main() {
    let p = -V { x: 1, y: -2 };
    let big: u64 = 18446744073709551615;
    let low: i8 = -128;
    let top: u8 = 255;
    let q = '\'';
    let t = (V { x: 3, y: 4 }, 5);
    let mut v = vec![1];
    stop(&mut v); stop(&mut v); stop(&mut v); stop(&mut v);
    println!("{:?} {} {} {} {} {} {} {}", p, big, low, top, q, t.0.x + t.1, -(t.1 as i64), -2.5f64);
    println!("{:?} {:?} {:?} {} {:?} {} {}", first_even(&[3, 5, 6]), flat(Some(Some(4))), flat(Some(None)), count(&[2, 3, 9]), v, pick(-3), pick(4));
}
