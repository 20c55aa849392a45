// A value without a text form (here a struct) stops the compile instead of
// printing its address.
struct Point { x: i64, y: i64 }

fn main() -> i64 {
    let p = Point { x: 1, y: 2 };
    println!("x is {}", p.x);
    println!("{}", p);
    0
}
