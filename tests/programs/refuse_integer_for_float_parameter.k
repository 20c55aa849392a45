fn half(v: f64) -> f64 { v / 2.0 }
fn main() -> i64 {
    println(half(3));
    0
}
