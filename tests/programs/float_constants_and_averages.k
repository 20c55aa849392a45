// Float constants fold as floats (division, const fn, comparisons, NaN),
// and float code reads the way Rust users write it: an average of a vector,
// a struct with f64 fields and a method giving an f64.
const HALF: f64 = 1.0 / 2.0;
const TAU: f64 = 2.0 * 3.141592653589793;
const NEGATIVE_ORDER: bool = -1.0 < -2.0;
const NAN: f64 = 0.0 / 0.0;
const NAN_EQUALS_ITSELF: bool = NAN == NAN;
const TRUNCATED: i64 = (-2.5) as i64;

const fn power(base: f64, n: i64) -> f64 {
    let mut result = 1.0;
    let mut i = 0;
    while i < n {
        result = result * base;
        i += 1;
    }
    result
}

const fn smaller(a: f64, b: f64) -> f64 {
    if a < b { a } else { b }
}

const CUBE: f64 = power(1.5, 3);
const LEAST: f64 = smaller(-1.0, -2.0);

struct Circle {
    x: f64,
    y: f64,
    radius: f64,
}

impl Circle {
    fn area(&self) -> f64 {
        TAU * HALF * self.radius * self.radius
    }
}

fn main() -> i64 {
    println!("{} {} {} {} {} {}", HALF, TAU, NEGATIVE_ORDER, NAN, NAN_EQUALS_ITSELF, TRUNCATED);
    println!("{} {} {}", CUBE, LEAST, power(0.1, 2) + HALF);
    let c = Circle { x: 1.0, y: -2.0, radius: 2.0 };
    println!("area {:.4} at ({}, {})", c.area(), c.x, c.y);
    let temps = vec![21.5, 19.0, 23.25, 18.75];
    let mut total = 0.0;
    for t in temps.iter() {
        total = total + *t;
    }
    let average = total / temps.len() as f64;
    println!("average {:.2} of {}", average, temps.len());
    println!("{:>8}|{:>8}", "C", "F");
    for t in temps.iter() {
        println!("{:>8.1}|{:>8.1}", *t, *t * 9.0 / 5.0 + 32.0);
    }
    println!("{} {}", 1e20 / 3.0, 1.7976931348623157e308 / 1e300);
    0
}
