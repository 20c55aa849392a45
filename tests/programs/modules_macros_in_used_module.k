// A used module's functions expand their macro calls, and its macros serve
// the program as well.
use shapes::area;

fn main() -> i64 {
    let a = area(7);
    println!("area = {}", a);
    square!(3) + a
}
