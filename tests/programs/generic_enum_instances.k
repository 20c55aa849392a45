// A method of a generic enum's impl runs the instance for the enum's type
// argument, whether the variant's payload or a declaration gives it.
use std::ops::Add;

#[derive(Debug, Clone, Copy)]
enum Measure<T> {
    Exact(T),
    Between(T, T),
    Unknown,
}

impl<T: Copy + PartialOrd + Add<Output = T>> Measure<T> {
    fn width_or(&self, fallback: T) -> T {
        match self {
            Measure::Exact(_) => fallback,
            Measure::Between(lo, hi) => if hi > lo { *hi } else { *lo },
            Measure::Unknown => fallback,
        }
    }
    fn doubled(&self) -> Option<T> {
        match self {
            Measure::Exact(v) => Some(*v + *v),
            Measure::Between(lo, hi) => Some(*lo + *hi),
            Measure::Unknown => None,
        }
    }
}

fn main() {
    let a = Measure::Exact(1.25);
    let b = Measure::Between(2.5, 0.75);
    let c = Measure::Exact(21);
    let d: Measure<f64> = Measure::Unknown;
    println!("{:?} {:?} {:?} {:?}", a.doubled(), b.doubled(), c.doubled(), d.doubled());
    println!("{} {} {}", b.width_or(0.0), a.width_or(9.5), d.width_or(-1.5));
    let readings = vec![Measure::Exact(0.5), Measure::Between(1.0, 3.5), Measure::Unknown];
    let total: f64 = readings.iter().filter_map(|m| m.doubled()).sum();
    println!("{} {:?}", total, readings[1]);
}
