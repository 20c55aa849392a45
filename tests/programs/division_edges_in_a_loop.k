// Signed division and remainder truncate toward zero, at the ends of the
// range too; a zero divisor stops the program, here a remainder by zero
// inside a loop after the other cases have printed.
fn divide_all(xs: &[i64; 5], ds: &[i64; 5]) -> i64 {
    let mut check = 0;
    for i in 0..5 {
        for j in 0..5 {
            let q = xs[i] / ds[j];
            let r = xs[i] % ds[j];
            println(q);
            println(r);
            check = check ^ (q + r * 3);
        }
    }
    check
}

fn main() -> i64 {
    let min = -9223372036854775807 - 1;
    let xs = [min, 9223372036854775807, -7, 7, 0];
    let ds = [-2, 1, 2, -3, 7];
    println(divide_all(&xs, &ds));
    let zs = [5, 4, 3, 2, 1, 0, 9];
    let mut total = 0;
    for i in 0..7 {
        total = total + 100 % zs[i];
        println(total);
    }
    total
}
