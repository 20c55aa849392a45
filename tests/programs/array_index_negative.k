// A negative index is out of bounds, not a read before the array.
fn pick(a: [i64; 3], i: i64) -> i64 {
    a[i]
}

fn main() -> i64 {
    let a = [1, 2, 3];
    println(pick(a, 2));
    println(pick(a, 0 - 1));
    0
}
