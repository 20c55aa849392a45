// A program over several files: a module directory with a submodule,
// a trait with a default method, and float constants brought in by `use`.
mod geometry;
mod util;

use geometry::shapes::{Circle, Rect};
use geometry::Shape;
use util::stats;

fn main() {
    let shapes: Vec<Box<dyn Shape>> = vec![
        Box::new(Circle::new(1.5)),
        Box::new(Rect { w: 2.0, h: 3.5 }),
        Box::new(Circle::new(0.5)),
    ];
    let areas: Vec<f64> = shapes.iter().map(|s| s.area()).collect();
    for s in &shapes {
        println!("{}: {:.3}", s.name(), s.area());
    }
    println!("mean {:.4}, max {:.4}", stats::mean(&areas), stats::max(&areas));
    println!("{}", util::banner("done"));
    println!("{}", geometry::UNIT * 2.0);
    let c = geometry::shapes::Circle::new(2.0);
    println!("{:?}", c);
    angles::describe();
}

mod angles {
    use std::f64::consts::{FRAC_PI_2, PI};
    use std::f32::consts;

    pub fn describe() {
        println!("{:.5} {:.5} {}", PI, FRAC_PI_2, consts::PI);
    }
}
