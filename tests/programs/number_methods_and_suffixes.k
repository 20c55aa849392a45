// Methods of numbers as Rust names them, and literals with their type
// written after them.
fn main() {
    let x: i64 = 5;
    println!("{} {} {}", x.pow(3), (-7i64).abs(), 2i64.pow(10));
    let f = 7.9_f64;
    println!("{} {} {} {}", f.floor(), f.ceil(), f.round(), f.sqrt());
    println!("{} {}", 2.0_f64.powi(3), 2.0_f64.powf(0.5));
    println!("{} {}", x.min(3), x.max(9));
    println!("{} {}", 1.5_f64.min(0.5), 1.5_f64.max(0.5));
    println!("{} {}", (-7i64).rem_euclid(3), (-3i64).signum());
    let a = 3.0_f64;
    println!("{}", a.hypot(4.0));
}
