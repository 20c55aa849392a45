// Each call wraps its argument once more: the instances' types grow one
// level deeper without end, so the compile stops, naming the generic.
fn wrap<T: Clone>(x: T, n: i64) -> i64 {
    if n > 0 {
        wrap(Some(x), n - 1)
    } else {
        n
    }
}

fn main() {
    println!("{}", wrap(1, 3));
}
