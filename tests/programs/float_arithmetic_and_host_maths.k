fn area(r: f64) -> f64 { 3.14159 * r * r }
fn main() -> i64 {
    let x = 2.5 * 2.0;
    println(x);
    let y: f64 = 10.0 / 4.0;
    println(y);
    println(area(2.0));
    println(-x);
    if x > y { println("x is larger"); }
    let big = 1e20;
    println(big as i64);
    let n = 7;
    let z = n as f64 / 2.0;
    println(z);
    println(z as i64);
    println(math_sqrt(16.0));
    let s = math_sqrt(2.0) * math_sqrt(2.0);
    println(s > 1.99);
    (x * 2.0) as i64
}
