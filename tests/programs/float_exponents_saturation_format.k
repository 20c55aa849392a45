fn main() -> i64 {
    let a = 1.0e20;
    println(a as i64);
    let b = 1e3;
    println(b);
    let c = -1.0e30;
    println(c as i64);
    let nan = 0.0 / 0.0;
    println(nan as i64);
    println!("{} and {}", a, 0.1 + 0.2);
    0
}
