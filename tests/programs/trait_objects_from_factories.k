use std::fmt;
use std::f64::consts::PI;

trait Shape {
    fn area(&self) -> f64;
    fn perimeter(&self) -> f64;
    fn name(&self) -> String {
        String::from("shape")
    }
    fn describe(&self) -> String {
        format!("{} with area {:.2}", self.name(), self.area())
    }
}

struct Circle { r: f64 }
struct Rect { w: f64, h: f64 }
struct Triangle { a: f64, b: f64, c: f64 }

impl Shape for Circle {
    fn area(&self) -> f64 { PI * self.r * self.r }
    fn perimeter(&self) -> f64 { 2.0 * PI * self.r }
    fn name(&self) -> String { "circle".to_string() }
}

impl Shape for Rect {
    fn area(&self) -> f64 { self.w * self.h }
    fn perimeter(&self) -> f64 { 2.0 * (self.w + self.h) }
    fn name(&self) -> String {
        if self.w == self.h { String::from("square") } else { String::from("rectangle") }
    }
}

impl Shape for Triangle {
    fn area(&self) -> f64 {
        let s = self.perimeter() / 2.0;
        (s * (s - self.a) * (s - self.b) * (s - self.c)).sqrt()
    }
    fn perimeter(&self) -> f64 { self.a + self.b + self.c }
}

impl fmt::Display for Rect {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "Rect({}x{})", self.w, self.h)
    }
}

fn make(kind: &str, size: f64) -> Option<Box<dyn Shape>> {
    match kind {
        "circle" => Some(Box::new(Circle { r: size })),
        "square" => Some(Box::new(Rect { w: size, h: size })),
        "tri" => Some(Box::new(Triangle { a: size, b: size, c: size })),
        _ => None,
    }
}

fn total_area(shapes: &[Box<dyn Shape>]) -> f64 {
    shapes.iter().map(|s| s.area()).sum()
}

fn largest<'a>(shapes: &'a Vec<Box<dyn Shape>>) -> &'a dyn Shape {
    let mut best = &shapes[0];
    for s in shapes.iter() {
        if s.area() > best.area() {
            best = s;
        }
    }
    best.as_ref()
}

fn print_it(s: &dyn Shape) {
    println!("[{:>10}] area={:>8.3} perim={:<8.2}|", s.name(), s.area(), s.perimeter());
}

fn main() {
    let mut shapes: Vec<Box<dyn Shape>> = Vec::new();
    shapes.push(Box::new(Circle { r: 1.5 }));
    shapes.push(Box::new(Rect { w: 3.0, h: 4.0 }));
    shapes.push(Box::new(Triangle { a: 3.0, b: 4.0, c: 5.0 }));
    for k in ["circle", "square", "tri", "hexagon"].iter() {
        match make(k, 2.0) {
            Some(s) => shapes.push(s),
            None => println!("unknown shape: {}", k),
        }
    }
    shapes.sort_by(|a, b| a.area().partial_cmp(&b.area()).unwrap());
    for s in &shapes {
        print_it(s.as_ref());
    }
    for s in shapes.iter().take(2) {
        println!("{}", s.describe());
    }
    println!("total = {:.4}", total_area(&shapes));
    let big = largest(&shapes);
    println!("largest: {}", big.name());
    let r = Rect { w: 2.5, h: 1.0 };
    println!("{} -> {:.1}", r, r.area());
    let names: Vec<String> = shapes.iter().filter(|s| s.area() > 5.0).map(|s| s.name()).collect();
    println!("{:?}", names);
    let count = shapes.iter().filter(|s| s.name() == "shape").count();
    println!("unnamed: {}", count);
}
