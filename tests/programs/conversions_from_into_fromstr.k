// From/Into and FromStr of the program's own types: `.into()` where a let,
// a parameter, a struct field, a return or a vector's push names the type,
// and `parse` reading through `impl FromStr`; with an iterator, an index
// operator and a hand-written Ord beside them.
use std::cmp::Ordering;
use std::str::FromStr;
use std::ops::{Index, IndexMut};

struct Counter { n: u32, limit: u32 }
impl Counter { fn new(limit: u32) -> Counter { Counter { n: 0, limit } } }
impl Iterator for Counter {
    type Item = u32;
    fn next(&mut self) -> Option<u32> {
        if self.n < self.limit { self.n += 1; Some(self.n) } else { None }
    }
}

#[derive(Debug, Clone, Copy, PartialEq)]
struct Point { x: i32, y: i32 }
impl From<(i32, i32)> for Point { fn from(t: (i32, i32)) -> Self { Point { x: t.0, y: t.1 } } }
impl FromStr for Point {
    type Err = String;
    fn from_str(s: &str) -> Result<Self, Self::Err> {
        let parts: Vec<&str> = s.split(',').collect();
        if parts.len() != 2 { return Err(format!("bad point: {}", s)); }
        let x = parts[0].trim().parse::<i32>().map_err(|_| "bad x".to_string())?;
        let y = parts[1].trim().parse::<i32>().map_err(|_| "bad y".to_string())?;
        Ok(Point { x, y })
    }
}

struct Grid { w: usize, cells: Vec<i32> }
impl Index<(usize, usize)> for Grid {
    type Output = i32;
    fn index(&self, i: (usize, usize)) -> &i32 { &self.cells[i.0 * self.w + i.1] }
}
impl IndexMut<(usize, usize)> for Grid {
    fn index_mut(&mut self, i: (usize, usize)) -> &mut i32 { &mut self.cells[i.0 * self.w + i.1] }
}

#[derive(Debug, PartialEq, Eq)]
struct Task { pri: u32, name: String }
impl PartialOrd for Task { fn partial_cmp(&self, o: &Self) -> Option<Ordering> { Some(self.cmp(o)) } }
impl Ord for Task {
    fn cmp(&self, o: &Self) -> Ordering { o.pri.cmp(&self.pri).then_with(|| self.name.cmp(&o.name)) }
}

#[derive(Debug, Clone, Copy, PartialEq)]
struct Meters(f64);
impl From<f64> for Meters { fn from(v: f64) -> Self { Meters(v) } }
fn report(p: Point) -> String { format!("at {},{}", p.x, p.y) }
fn corner() -> Point { (9, 8).into() }
struct Segment { a: Point, b: Point }

fn main() {
    for v in Counter::new(3) { print!("{} ", v); }
    println!();
    let s: u32 = Counter::new(5).sum();
    println!("sum {}", s);
    let firsts: Vec<u32> = Counter::new(10).take(4).collect();
    println!("{:?}", firsts);
    let z: Vec<(u32, u32)> = Counter::new(3).zip(Counter::new(10).skip(5)).collect();
    println!("{:?}", z);
    let ev: u32 = Counter::new(10).filter(|x| x % 2 == 0).map(|x| x * x).sum();
    println!("ev {}", ev);
    let p: Point = (1, 2).into();
    let q = Point::from((3, -4));
    println!("{:?} {:?}", p, q);
    let r: Point = "5, 6".parse().unwrap();
    println!("{:?}", r);
    let bad = "5;6".parse::<Point>();
    println!("{:?}", bad);
    match "7,x".parse::<Point>() { Ok(p) => println!("ok {:?}", p), Err(e) => println!("err {}", e) }
    let mut g = Grid { w: 3, cells: vec![0; 9] };
    g[(1, 2)] = 7;
    g[(0, 0)] += 2;
    g[(1, 2)] *= 3;
    println!("{} {} {}", g[(1, 2)], g[(0, 0)], g[(2, 2)]);
    let mut tasks = vec![
        Task { pri: 1, name: "b".into() }, Task { pri: 3, name: "z".into() },
        Task { pri: 1, name: "a".into() }, Task { pri: 3, name: "c".into() },
    ];
    tasks.sort();
    for t in &tasks { print!("{}{} ", t.pri, t.name); }
    println!();
    println!("{}", tasks[0] < tasks[1]);
    let m = tasks.iter().max().unwrap();
    println!("max {:?}", m);
    println!("{:?}", tasks[2].cmp(&tasks[3]));
    println!("{}", report((4, 5).into()));
    let seg = Segment { a: (1, 1).into(), b: corner() };
    println!("{:?} {:?}", seg.a, seg.b);
    let mut path: Vec<Point> = Vec::new();
    path.push((0, 1).into());
    path.push("2,3".parse().unwrap());
    println!("{:?}", path);
    let m: Meters = 2.5.into();
    println!("{:?} {}", m, m == Meters::from(2.5));
    let name: String = "abc".into();
    println!("{}", name);
}
