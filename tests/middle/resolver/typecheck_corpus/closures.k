fn apply(f: fn(i64) -> i64, x: i64) -> i64 {
    f(x)
}

fn main() -> i64 {
    let offset = 10;
    let add = |a| a + offset;
    let double = |a| a * 2;
    let r = add(5) + double(3);
    println(r);
    println(apply(double, 21));
    let square = |n| {
        let m = n * n;
        m
    };
    square(4) + r
}
