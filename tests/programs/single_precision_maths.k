// An f32's maths methods answer in single precision, as its own
// arithmetic does: the results print with an f32's shortest digits.
fn norm(v: &[f32]) -> f32 {
    let mut sum: f32 = 0.0;
    for x in v {
        sum += x * x;
    }
    sum.sqrt()
}

fn main() {
    let two: f32 = 2.0;
    let root = two.sqrt();
    println!("{} {:?} {}", root, root, root * root);
    println!("{}", two.powi(10) / 3.0);
    println!("{} {}", two.powf(0.5), two.ln());
    println!("{} {}", two.exp(), two.sin());
    println!("{} {}", (1.0f32).atan2(3.0), (3.0f32).hypot(4.5));
    println!("{} {}", (1.0f32).to_degrees(), (7.3f32).to_radians());
    println!("{} {}", (10.0f32).log10() / 3.0, (0.1f32).cbrt());
    println!("{} {}", (2.7f32).round() + 0.1, (-2.5f32).abs() / 7.0);
    println!("{}", norm(&[1.0, 2.0, 2.5]));
    let angles: Vec<f32> = vec![0.5, 1.0, 1.5];
    let cosines: Vec<f32> = angles.iter().map(|a| a.cos()).collect();
    println!("{:?}", cosines);
    // The same methods of an f64 keep double precision.
    println!("{} {}", (2.0f64).sqrt(), (1.0f64).to_degrees());
}
