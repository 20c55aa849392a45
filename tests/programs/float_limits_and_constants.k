// The float limits and constants as Rust names them, shown in full by `{}`
// (Rust never writes an exponent there) and shortest by `{:?}`.
fn main() {
    println!("{}", f64::MAX);
    println!("{}", f64::MIN);
    println!("{}", f64::MIN_POSITIVE);
    println!("{}", f64::EPSILON);
    println!("{} {} {}", f64::INFINITY, f64::NEG_INFINITY, f64::NAN);
    println!("{:?} {:?} {:?}", f64::MAX, std::f64::EPSILON, f64::NEG_INFINITY);
    println!("{} {}", i64::MAX as f64, u64::MAX as f64);
    println!("{} {} {} {}", f32::MAX, f32::MIN, f32::MIN_POSITIVE, f32::EPSILON);
    println!("{} {} {} {}", std::f64::consts::PI, std::f64::consts::E, f64::consts::TAU, std::f64::consts::SQRT_2);
    let third: f32 = std::f32::consts::PI;
    println!("{} {}", third, f64::NAN != f64::NAN);
    println!("{}", 1e300);
    println!("{} {}", 1e21, 1e-7);
    let big = f64::MAX;
    println!("{} {}", big * 2.0 == f64::INFINITY, f64::MIN < -1e308);
}
