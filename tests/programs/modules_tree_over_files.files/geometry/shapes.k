pub trait Describe {
    fn describe(&self) -> String;
}

pub enum Shape {
    Circle(i64),
    Square(i64),
}

impl Describe for Shape {
    fn describe(&self) -> String {
        match self {
            Shape::Circle(r) => format!("circle of radius {}", r),
            Shape::Square(a) => format!("square of side {}", a),
        }
    }
}

pub fn area(s: &Shape) -> i64 {
    match s {
        Shape::Circle(r) => 3 * r * r + super::run() - 2,
        Shape::Square(a) => a * a,
    }
}
