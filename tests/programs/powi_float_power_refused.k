// `powi` takes an i32 power: a float one is refused, not raised as `powf`.
fn main() {
    let x = 2.0f64;
    println!("{}", x.powi(2.5));
}
