// A program's own `print` replaces the built-in one.
fn print(x: i64) -> i64 {
    println(x * 10);
    x
}

fn main() -> i64 {
    print(4);
    print(5) + 1
}
