pub mod shapes;

pub const UNIT: f64 = 1.25;

pub trait Shape {
    fn area(&self) -> f64;
    fn name(&self) -> String {
        String::from("shape")
    }
}
