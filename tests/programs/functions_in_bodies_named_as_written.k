// A function declared in a body, named like one outside it, is refused by
// the name the program wrote when a call cannot reach it.
fn f(x: i64) -> i64 { x * 3 }

fn main() {
    fn f(x: i64) -> i64 { x * 2 }
    println!("{}", f(1, 2));
}
