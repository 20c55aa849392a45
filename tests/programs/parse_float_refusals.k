// `parse::<f64>()` tells an empty text from a malformed one, and refuses
// the forms C's strtod would read but Rust does not (hexadecimal, `nan(..)`).
fn main() {
    let texts = ["", "1.5", "-nan", "inf", "1e", "0x1p3", "nan(12)", " 2.0", "1_0.0"];
    for s in texts.iter() {
        match s.parse::<f64>() {
            Ok(v) => println!("{:?} ok {}", s, v),
            Err(e) => println!("{:?} error: {} | {:?}", s, e, e),
        }
    }
    let f: Result<f32, _> = "".parse::<f32>();
    println!("{:?}", f);
}
