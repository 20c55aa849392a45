// A slice pattern over a number has no elements to read.
fn main() {
    let n = 42;
    match n {
        [first, ..] => println!("{}", first),
        _ => println!("other"),
    }
}
