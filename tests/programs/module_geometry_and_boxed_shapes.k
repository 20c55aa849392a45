// Types and functions named through a module are themselves (usize through
// a module's signature), boxed trait objects of two types share a vector.
mod geometry {
    pub struct Point { pub x: f64, pub y: f64 }
    impl Point {
        pub fn new(x: f64, y: f64) -> Point { Point { x, y } }
        pub fn dist(&self, other: &Point) -> f64 { ((self.x - other.x).powi(2) + (self.y - other.y).powi(2)).sqrt() }
    }
    pub fn perimeter(points: &[Point]) -> f64 {
        let mut total = 0.0;
        for i in 0..points.len() {
            let j = (i + 1) % points.len();
            total += points[i].dist(&points[j]);
        }
        total
    }
    pub fn count(points: &[Point]) -> usize { helper(points) + 1 }
    fn helper(points: &[Point]) -> usize { points.len() - 1 }
}

use geometry::Point;

trait Shape { fn area(&self) -> f64; fn name(&self) -> String; }
struct Square { side: f64 }
struct Circle { r: f64 }
impl Shape for Square { fn area(&self) -> f64 { self.side * self.side } fn name(&self) -> String { "square".to_string() } }
impl Shape for Circle { fn area(&self) -> f64 { 3.14159 * self.r * self.r } fn name(&self) -> String { String::from("circle") } }

fn largest(shapes: &Vec<Box<dyn Shape>>) -> String {
    let mut best = 0;
    for i in 1..shapes.len() { if shapes[i].area() > shapes[best].area() { best = i; } }
    shapes[best].name()
}

fn main() {
    let pts = vec![Point::new(0.0, 0.0), Point::new(3.0, 0.0), Point::new(3.0, 4.0)];
    println!("{:.1} {}", geometry::perimeter(&pts), geometry::count(&pts));
    let shapes: Vec<Box<dyn Shape>> = vec![Box::new(Square { side: 2.0 }), Box::new(Circle { r: 1.5 })];
    println!("{}", largest(&shapes));
    let areas: Vec<f32> = shapes.iter().map(|s| s.area() as f32).collect();
    println!("{:?}", areas);
    let total: u32 = (1..=10u32).filter(|n| n % 3 == 0).map(|n| n * n).sum();
    println!("{}", total);
}
