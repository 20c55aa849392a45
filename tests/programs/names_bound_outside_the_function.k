// Names bound outside the function are not undefined variables: module
// constants seen from the module's functions, top-level constants, functions
// and variants used as values, closure parameters and the integer limits.
const LIMIT: i64 = 3;

mod geo {
    pub const SCALE: i64 = 2;
    pub fn scaled(x: i64) -> i64 { x * SCALE }
}

enum Shape { Circle, Square }

fn helper(x: i64) -> i64 { x + 1 }

fn main() -> i64 {
    println(geo::scaled(LIMIT));
    println(geo::SCALE);
    let f = helper;
    let s = Shape::Square;
    let add = |a, b| a + b;
    println(i64::MAX - 9223372036854775800);
    println(u8::MIN);
    helper(LIMIT)
}
