use super::shapes::Shape;
use std::f64::consts::PI;

impl Shape {
    pub fn area(&self) -> f64 {
        match self {
            Shape::Circle { r } => PI * r * r,
            Shape::Rect(w, h) => w * h,
            Shape::Square(s) => s * s,
        }
    }
}
