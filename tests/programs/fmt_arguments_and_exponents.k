// Placeholders that name their argument (by position, by a `name = value`
// argument or by a variable in scope), counts taken from arguments, and
// the exponent forms. Each argument is evaluated once, in order, however
// the format text reads it.
fn noisy(v: i64) -> i64 {
    println!("eval {}", v);
    v
}

fn main() {
    let name = "kivo";
    let width = 8;
    let num = 3.14159_f64;
    println!("{name:>width$}|");
    println!("{:>1$}|", name, width);
    println!("{:>w$.p$}|", num, w = 10, p = 3);
    println!("{0} {1} {0}", "a", "b");
    println!("{x} {y} {x}", x = 5, y = "z");
    println!("{name} {name:?} {}", 7);
    println!("{:.*}|{:<w$}|", 2, 1.23456, 42, w = 5);
    println!("{1} {0} {1}", noisy(1), noisy(2));
    let s = format!("{1}-{0}", noisy(3), noisy(4));
    println!("{}", s);
    println!("{:e} {:E} {:e} {:e} {:.2e}", 1234.5, 0.00012, 0.0, 1e100, 1234.5);
    println!("{:e} {:e} {:.1e} {:e} {:E}", 1500, -42, 1260, 7, 120u8);
    println!("{:>10e}|{:+e}|{:e}|{:e}", 1234.5, 2.5, -f64::INFINITY, 1.5f32);
}
