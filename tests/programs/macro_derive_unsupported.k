// A derive this compiler cannot generate stops the compile, naming it.
#[derive(Debug, Foo)]
struct P { x: i64 }

fn main() -> i64 {
    println!("{}", 5);
    1
}
