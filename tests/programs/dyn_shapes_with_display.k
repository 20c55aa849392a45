// Shapes behind `Box<dyn Shape>` where `trait Shape: fmt::Display`, with
// default methods that call the required ones, a function returning the
// largest `&dyn Shape`, and counts by name in a map.
use std::fmt;
use std::collections::HashMap;

trait Shape: fmt::Display {
    fn area(&self) -> f64;
    fn name(&self) -> String { String::from("shape") }
    fn describe(&self) -> String { format!("{} with area {:.2}", self.name(), self.area()) }
}

struct Circle { r: f64 }
struct Rect { w: f64, h: f64 }

impl fmt::Display for Circle { fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "Circle(r={})", self.r) } }
impl fmt::Display for Rect { fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result { write!(f, "Rect({}x{})", self.w, self.h) } }

impl Shape for Circle {
    fn area(&self) -> f64 { 3.14159 * self.r * self.r }
    fn name(&self) -> String { "circle".to_string() }
}
impl Shape for Rect {
    fn area(&self) -> f64 { self.w * self.h }
}

fn show(s: &dyn Shape) { println!("show: {} -> {}", s, s.describe()); }

fn largest<'a>(shapes: &'a [Box<dyn Shape>]) -> &'a dyn Shape {
    let mut best = &shapes[0];
    for s in shapes.iter() { if s.area() > best.area() { best = s; } }
    best.as_ref()
}

fn main() {
    let shapes: Vec<Box<dyn Shape>> = vec![Box::new(Circle { r: 1.5 }), Box::new(Rect { w: 2.0, h: 4.5 }), Box::new(Circle { r: 0.5 })];
    for s in &shapes { println!("{}", s); show(s.as_ref()); }
    let big = largest(&shapes);
    println!("largest: {}", big);
    let total: f64 = shapes.iter().map(|s| s.area()).sum();
    println!("total {:.3}", total);
    let mut counts: HashMap<String, usize> = HashMap::new();
    for s in &shapes { *counts.entry(s.name()).or_insert(0) += 1; }
    let mut keys: Vec<_> = counts.iter().collect();
    keys.sort();
    println!("{:?}", keys);
    let labels: Vec<String> = shapes.iter().map(|s| s.to_string()).collect();
    println!("{}", labels.join(" | "));
    let padded = format!("[{:>12}]", shapes[1].to_string());
    println!("{}", padded);
}
