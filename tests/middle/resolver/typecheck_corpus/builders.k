use std::io;
struct Counter { n: i64, step: i64 }
impl Counter {
    fn new() -> Self { Self { n: 0, step: 1 } }
    fn with_step(self, s: i64) -> Self { Counter { step: s, n: self.n } }
    fn tick(&mut self) -> &mut Self { self.n += self.step; self }
}

impl Describe for Counter { fn describe(&self) -> i64 { self.n } }
fn show<T: Describe>(x: &T) -> i64 { x.describe() }
fn upper(c: char) -> bool { c >= 'A' && c <= 'Z' }
fn bytes(b: u8) -> u8 { b + 1 }
fn idx(v: &[i64], i: usize) -> i64 { v[i] }
fn pair_sum(p: (i64, i64)) -> i64 { let (a, b) = p; a + b }
fn maybe(n: i64) -> Option<i64> { if n > 0 { Some(n) } else { None } }
fn chain(n: i64) -> i64 { maybe(n).unwrap_or(0) + maybe(n).map(|x| x * 2).unwrap_or(1) }
fn main() -> i64 {
    let mut c = Counter::new().with_step(2);
    c.tick();
    c.tick();
    let letter: char = 'Q';
    let arr = [5, 6, 7];
    let i: usize = 1;
    let total = idx(&arr, i) + pair_sum((1, 2)) + chain(3);
    let u = bytes(7);
    let f = 1.5 + 2.0;
    let g = f as i64;
    let s = String::new();
    let t = s.len();
    if upper(letter) { show(&c) + total + g + t } else { u as i64 }
}
