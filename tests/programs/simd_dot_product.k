// Dot products of 4-lane vectors: multiply lane-wise, then add the lanes.
fn dot(a: i64, b: i64) -> i64 {
    let product = Vector::mul(a, b);
    let mut sum = 0;
    let mut lane = 0;
    while lane < 4 {
        sum = sum + Vector::get(product, lane);
        lane = lane + 1;
    }
    sum
}

fn main() -> i64 {
    let x = Vector::new(1, 2, 3, 4);
    let y = Vector::new(5, 6, 7, 8);
    println(dot(x, y));
    let ones = Vector::splat(1);
    println(dot(x, ones));
    Vector::set(ones, 10, 0);
    println(dot(ones, y));
    dot(x, x)
}
