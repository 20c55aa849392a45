// A function's code is neither a struct nor an array: handing a function
// where one is declared is refused before anything runs.
struct Point { x: i64, y: i64 }

fn norm(p: Point) -> i64 { p.x * p.x + p.y * p.y }
fn first(xs: [i64; 3]) -> i64 { xs[0] }
fn origin() -> i64 { 0 }

fn main() -> i64 {
    let p: Point = origin;
    norm(origin) + first(origin) + p.x
}
