// `total_cmp` of floats orders -0.0 before 0.0 and NaN after every number,
// level with another NaN, for f64 and f32 alike.
fn main() -> i32 {
    let nan = f64::NAN;
    let pairs = [(-0.0f64, 0.0f64), (0.0, -0.0), (1.0, nan), (nan, 1.0), (nan, nan), (2.0, 2.0),
                 (-1.0, 3.0), (f64::INFINITY, nan), (-0.0, -0.0), (f64::NEG_INFINITY, -0.0)];
    let mut less = 0;
    for (a, b) in pairs.iter() {
        let o = a.total_cmp(b);
        print!("{:?} ", o);
        if o.is_lt() { less += 1; }
    }
    println!();
    let mut v = vec![3.5f64, nan, -0.0, 0.0, -2.0, f64::INFINITY, 1.0];
    v.sort_by(|a, b| a.total_cmp(b));
    println!("{:?}", v);
    let mut w = vec![0.5f32, -0.0, f32::NAN, 0.0, -7.25];
    w.sort_by(|a, b| b.total_cmp(a));
    println!("{:?} {:?}", w, (-0.0f32).total_cmp(&0.0));
    less
}
