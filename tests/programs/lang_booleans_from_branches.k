fn main() -> i64 {
    let n = 3;
    let a = match n { 0 => true, _ => false };
    let b = if n > 1 { true } else { false };
    let c: bool = n > 10;
    let mut d = false;
    d = n == 3;
    println(!a);
    println(!b);
    println(!c);
    println(!d);
    0
}
