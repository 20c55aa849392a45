// Two `impl Mul<..> for V` and two `impl Add<..>`: the right side's type
// picks which one `v * x` or `v + x` means. `.sum()` of vectors goes
// through their `impl Sum`, and a trait's default method reads the
// impl's associated type.
use std::ops::{Add, AddAssign, Mul};

#[derive(Debug, Clone, Copy, PartialEq, Default)]
struct V {
    x: f64,
    y: f64,
}

impl Mul<f64> for V {
    type Output = V;
    fn mul(self, k: f64) -> V {
        V { x: self.x * k, y: self.y * k }
    }
}

impl Mul<V> for V {
    type Output = f64;
    fn mul(self, o: V) -> f64 {
        self.x * o.x + self.y * o.y
    }
}

impl Add for V {
    type Output = V;
    fn add(self, o: V) -> V {
        V { x: self.x + o.x, y: self.y + o.y }
    }
}

impl Add<f64> for V {
    type Output = V;
    fn add(self, d: f64) -> V {
        V { x: self.x + d, y: self.y + d }
    }
}

impl AddAssign for V {
    fn add_assign(&mut self, o: V) {
        self.x += o.x;
        self.y += o.y;
    }
}

impl AddAssign<f64> for V {
    fn add_assign(&mut self, d: f64) {
        self.x += d;
        self.y += d;
    }
}

impl std::iter::Sum for V {
    fn sum<I: Iterator<Item = V>>(iter: I) -> V {
        iter.fold(V::default(), |a, b| a + b)
    }
}

trait Shelf {
    type Item;
    fn get(&self, i: usize) -> Option<&Self::Item>;
    fn first(&self) -> Option<&Self::Item> {
        self.get(0)
    }
}

struct Path {
    points: Vec<V>,
}

impl Shelf for Path {
    type Item = V;
    fn get(&self, i: usize) -> Option<&V> {
        self.points.get(i)
    }
}

fn total_length(steps: impl Iterator<Item = f64>) -> f64 {
    steps.map(|s| s.abs()).sum()
}

fn main() {
    let a = V { x: 1.0, y: 2.0 };
    let b = V { x: -0.5, y: 4.0 };
    println!("{:?} {}", a * 2.0, a * b);
    println!("{:?} {:?}", a + b, a + 0.25);
    let mut c = a;
    c += b;
    c += 1.0;
    println!("{:?}", c);
    let path = Path { points: vec![a, b, c] };
    let whole: V = path.points.iter().copied().sum();
    println!("sum {:?}", whole);
    let scaled: V = path.points.iter().map(|p| *p * 10.0).sum();
    println!("scaled {:?}", scaled);
    println!("first {:?} none {:?}", path.first(), path.get(7));
    println!("length {}", total_length(path.points.iter().map(|p| p.x)));
}
