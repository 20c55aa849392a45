// Modules under src/ and directory modules with a mod.k are found too.
use geometry::area;
use shapes::square;

fn main() -> i64 { area(3, 4) + square(5) }
