struct Point<T> { x: T, pub y: T, }
enum Shape { Circle(f64), Rect { w: f64, h: f64 }, Empty }
concept Area: Display + a::B { fn area(&self) -> f64; fn name(self) { "shape" } }
impl Area for Shape { fn area(&self) -> f64 = 1.5; }
impl<T> Point<T> { pub async fn new(x: T, y: T) -> Self { Point { x, y } } }
type Id = u64;
const MAX: i64 = 0x7fff_ffff;
comptime LIMIT: i64 = 10;
mod inner { use a::b; fn f() {} }
mod decl;
macro_rules! sq { ($x:expr) => { $x * $x } }
extern fn puts(s: *const u8) -> i32;
