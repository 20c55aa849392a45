// An integer's `into()` where nothing names the type it becomes: kept as it
// was, a float place would read the integer's bits.
fn main() {
    let xs = vec![1i32, 2, 3];
    let ys: Vec<f64> = xs.iter().map(|&k| k.into()).collect();
    println!("{:?}", ys);
}
