// A method of a number called by its type's path takes the receiver as
// its first argument, typed as the path says.
struct Reading {
    label: &'static str,
    value: f64,
}

fn spread(readings: &[Reading]) -> (f64, f64) {
    let low = readings.iter().fold(f64::INFINITY, |acc, r| f64::min(acc, r.value));
    let high = readings.iter().fold(f64::NEG_INFINITY, |acc, r| f64::max(acc, r.value));
    (low, high)
}

fn main() {
    let readings = vec![
        Reading { label: "north", value: 12.5 },
        Reading { label: "east", value: -3.25 },
        Reading { label: "south", value: 40.0 },
        Reading { label: "west", value: 7.75 },
    ];
    let (low, high) = spread(&readings);
    println!("low {low} high {high} range {}", f64::abs(high - low));
    for r in &readings {
        let root = f64::sqrt(f64::abs(r.value));
        println!("{:<6} {:>7.2} sqrt|v|={:.4} floor={} sign={}", r.label, r.value, root, f64::floor(r.value),
                 f64::signum(r.value));
    }
    println!("hypot {}", f64::hypot(3.0, 4.0));
    println!("powi {} powf {:.6}", f64::powi(1.5, 3), f64::powf(2.0, 0.5));
    // Integer literals take the path's type: u8 wraps at 256, u32::pow is a u32.
    println!("{} {:?} {:?}", u8::wrapping_add(250, 10), u8::checked_add(250, 10), u8::checked_add(250, 5));
    println!("{} {} {}", u32::pow(2, 31), i64::pow(i64::pow(2, 3), 2), i32::max(-4, i32::min(9, 3)));
    println!("{} {} {}", i32::abs(-17), i32::signum(-9), u64::count_ones(255));
    println!("{} {}", u16::leading_zeros(1), i16::saturating_sub(-32000, 1000));
    println!("{} {}", char::is_alphabetic('q'), char::to_ascii_uppercase(&'q'));
}
