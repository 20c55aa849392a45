// A type's own method and a trait's method of the same name: Rust calls the
// type's own through the value and the trait's through a generic or a trait
// object. Both would be known here by one name, so the program is refused.
trait Shape {
    fn area(&self) -> f64;
    fn name(&self) -> String { String::from("shape") }
}

struct Square(f64);

impl Square {
    fn area(&self) -> f64 { self.0 * self.0 }
}

impl Shape for Square {
    fn area(&self) -> f64 { Square::area(self) + 1.0 }
}

fn main() {
    let s = Square(3.0);
    println!("{} {}", s.area(), s.name());
}
