// Shapes kept as trait objects: a vector of boxes, borrowed objects, a
// function choosing the shape it returns, a default method using the others.
const PI: f64 = 3.141592653589793;

trait Shape {
    fn area(&self) -> f64;
    fn perimeter(&self) -> f64;
    fn name(&self) -> String;
    fn describe(&self) -> String {
        format!("{} (area {:.2}, perimeter {:.2})", self.name(), self.area(), self.perimeter())
    }
}

struct Circle { r: f64 }
struct Rect { w: f64, h: f64 }
struct Square { side: f64 }

impl Shape for Circle {
    fn area(&self) -> f64 { PI * self.r * self.r }
    fn perimeter(&self) -> f64 { 2.0 * PI * self.r }
    fn name(&self) -> String { String::from("circle") }
}

impl Shape for Rect {
    fn area(&self) -> f64 { self.w * self.h }
    fn perimeter(&self) -> f64 { 2.0 * (self.w + self.h) }
    fn name(&self) -> String { "rect".to_string() }
    fn describe(&self) -> String { format!("a {}x{} rect", self.w, self.h) }
}

impl Shape for Square {
    fn area(&self) -> f64 { self.side * self.side }
    fn perimeter(&self) -> f64 { 4.0 * self.side }
    fn name(&self) -> String { format!("square of {}", self.side) }
}

fn print_shape(s: &dyn Shape) {
    println!("- {}", s.describe());
}

fn make(kind: &str, size: f64) -> Box<dyn Shape> {
    if kind == "circle" {
        Box::new(Circle { r: size })
    } else if kind == "square" {
        Box::new(Square { side: size })
    } else {
        Box::new(Rect { w: size, h: size * 2.0 })
    }
}

fn largest(shapes: &Vec<Box<dyn Shape>>) -> String {
    let mut best = 0;
    for i in 1..shapes.len() {
        if shapes[i].area() > shapes[best].area() {
            best = i;
        }
    }
    shapes[best].name()
}

fn main() {
    let mut shapes: Vec<Box<dyn Shape>> = Vec::new();
    shapes.push(Box::new(Circle { r: 1.0 }));
    shapes.push(Box::new(Rect { w: 3.0, h: 4.0 }));
    shapes.push(make("square", 2.5));
    shapes.push(make("rect", 1.5));

    let mut total = 0.0;
    for s in shapes.iter() {
        println!("{:>14}: {:8.3}", s.name(), s.area());
        total += s.area();
    }
    println!("total area {:.3}", total);
    println!("largest: {}", largest(&shapes));

    for s in &shapes {
        print_shape(s.as_ref());
    }
    let c = Circle { r: 0.5 };
    print_shape(&c);

    let listed: Vec<Box<dyn Shape>> = vec![Box::new(Square { side: 1.0 }), Box::new(Circle { r: 2.0 })];
    let names: Vec<String> = listed.iter().map(|s| s.name()).collect();
    println!("{}", names.join(", "));
    let perimeters: f64 = listed.iter().map(|s| s.perimeter()).sum();
    println!("perimeters {:.3}", perimeters);
}
