// A number's methods called through a borrow read the number.
fn mag(n: &i64) -> i64 { n.abs() }
fn big(x: &f64) -> bool { x.abs() > 10.0 }
fn square(n: &mut i32) { *n = n.pow(2); }

fn main() {
    let x = -5_000_000_000i64;
    let mut k = -7i32;
    square(&mut k);
    println!("{} {} {} {} {}", mag(&x), mag(&-3), big(&-12.5), big(&2.0), k);
    let v = vec![-4i64, 9, -16];
    let total: i64 = v.iter().map(|n| n.abs()).sum();
    println!("{} {}", total, v.iter().filter(|n| n.is_negative()).count());
}
