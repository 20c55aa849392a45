// Methods of an impl block in a module are callable through the type.
use geom::Point;

fn main() -> i64 { Point::sum(2, 3) }
