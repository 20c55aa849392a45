// A closure called with another number of arguments than it takes.
fn main() {
    let add = |a: i64, b: i64| a + b;
    println!("{}", add(1));
}
