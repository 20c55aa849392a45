// A generic that calls itself over a tuple of two of its own argument asks
// for an instance over a type twice as large on every call: there is no end
// to the instances, so the compile stops, naming the generic.
fn nest<T: Clone>(x: T, n: i64) -> i64 {
    if n > 0 {
        nest((x.clone(), x), n - 1)
    } else {
        n
    }
}

fn main() {
    println!("{}", nest(1, 3));
}
