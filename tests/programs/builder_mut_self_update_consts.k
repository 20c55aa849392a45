#[derive(Debug, Clone, Copy, PartialEq)]
struct P { x: i64, y: i64 }
impl P {
    const ORIGIN: P = P { x: 0, y: 0 };
    fn with_x(mut self, x: i64) -> Self { self.x = x; self }
    fn moved(self, dx: i64) -> P { P { x: self.x + dx, ..self } }
    fn len2(&self) -> i64 { self.x * self.x + self.y * self.y }
}
struct Grid;
impl Grid {
    const W: usize = 3;
    const H: usize = 2;
    fn cells() -> usize { Self::W * Self::H }
}
fn classify(n: i64) -> &'static str {
    match n {
        x if x < 0 => "neg",
        0 => "zero",
        x => { let x = x % 2; if x == 0 { "even" } else { "odd" } }
    }
}
fn main() {
    let a = P { x: 1, y: 2 };
    let b = a.with_x(5);
    println!("{:?} {:?}", a, b);
    let c = P { y: 9, ..a };
    println!("{:?} {}", c, c.len2());
    let d = b.moved(10);
    println!("{:?} {:?}", b, d);
    println!("{:?} {}", P::ORIGIN, P::ORIGIN == P { x: 0, y: 0 });
    println!("{}", Grid::cells());
    let arr = [0u8; Grid::W];
    println!("{}", arr.len());
    for n in [-3, 0, 4, 7] { print!("{} ", classify(n)); }
    println!();
    let v = 5;
    let v = match v { 5 => "five".to_string(), _ => "other".to_string() };
    println!("{}", v.len());
    let t = (1, "two", 3.5);
    let (t, _, f) = t;
    println!("{} {}", t, f);
    let mut acc = Vec::new();
    let mut i = 0;
    while i < 3 {
        let i2 = i * i;
        acc.push(i2);
        i += 1;
    }
    let i = "done";
    println!("{:?} {}", acc, i);
}
