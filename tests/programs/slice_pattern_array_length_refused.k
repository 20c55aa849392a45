// An array's length is part of its type: a pattern of another length can
// never match it.
fn main() {
    let point = [1, 2, 3];
    match point {
        [x, y] => println!("{} {}", x, y),
        _ => println!("not 2d"),
    }
}
