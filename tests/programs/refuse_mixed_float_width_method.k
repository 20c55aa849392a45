// A float method takes floats of its receiver's width: rounding the f64 (or
// widening the f32) would change a number silently, so each mix is refused
// and asks for an `as`. A float literal takes the receiver's width.
fn main() {
    let x: f32 = 1.5;
    let m: f64 = 2.0;
    let fine = x.clamp(0.0, 4.0) + x.max(0.5);
    let mut best = 0.0;
    best = x.max(best);
    let a = x.clamp(0.0, m);
    let b = x.max(m);
    let c = m.min(x);
    let d = x.powf(m);
    let e = m.atan2(x);
    let f = x.hypot(m);
    let g = f32::min(x, m);
}
