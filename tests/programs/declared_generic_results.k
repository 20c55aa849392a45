// A generic function's result declared as its type parameter has the type of
// the argument given for that parameter: an array is indexed, text prints as
// text, a struct's field is read and a truth value is negated.
struct Point { x: i64, y: i64 }

fn id<T>(x: T) -> T { x }
fn pick<T>(first: bool, a: T, b: T) -> T { if first { a } else { b } }

fn main() -> i64 {
    let xs = [10, 20, 30];
    let ys = id(xs);
    println(ys[1]);
    println(id(xs).len());
    println(pick(false, "left", "right"));
    println(pick(true, Point { x: 4, y: 1 }, Point { x: 5, y: 2 }).x);
    println(!id(true));
    id(7)
}
