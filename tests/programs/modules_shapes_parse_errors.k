// Shapes read from text over four files: a module file with a child file,
// a `use` of the enum's variants inside a function, an impl written in
// another file than its type, and a custom error built by `?` from
// ParseFloatError, `ok_or` and `ok_or_else`.
mod geometry;
mod errors;
mod parse;

use errors::AppError;
use geometry::shapes::{self, Shape};
use geometry::{area_total, UNIT};

fn run(lines: &[&str]) -> Result<f64, AppError> {
    let mut all: Vec<Shape> = Vec::new();
    for line in lines {
        let s = parse::shape(line)?;
        all.push(s);
    }
    if all.is_empty() {
        return Err(AppError::Empty);
    }
    for s in &all {
        println!("{} -> {:.2}", s, s.area());
    }
    Ok(area_total(&all))
}

fn main() {
    let good = ["circle 1.5", "rect 2 3", "square 4"];
    match run(&good) {
        Ok(t) => println!("total {:.3} {}", t, UNIT),
        Err(e) => println!("error: {}", e),
    }
    let bad = ["circle 1", "rect x 3"];
    if let Err(e) = run(&bad) {
        println!("error: {}", e);
    }
    let bad2 = ["tri 1 2 3"];
    match run(&bad2) {
        Err(AppError::UnknownShape(name)) => println!("unknown {}", name),
        other => println!("unexpected {:?}", other.is_ok()),
    }
    match run(&[]) {
        Err(e) => println!("error: {} / {:?}", e, e),
        Ok(_) => {}
    }
    let bad3 = ["square -2"];
    println!("{}", run(&bad3).map_err(|e| e.to_string()).unwrap_err());
    println!("{}", shapes::count_kinds(&[Shape::Circle { r: 1.0 }, Shape::Square(2.0), Shape::Circle { r: 3.0 }]));
}
