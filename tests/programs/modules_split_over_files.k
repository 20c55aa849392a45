// A program over two files: `mod geometry;` reads geometry.k beside it, with
// structs, their impls and an associated constant, and functions.
mod geometry;

use geometry::Point;
use geometry::Rect;

fn main() {
    let p = Point::new(3, 4);
    let r = Rect { corner: Point::new(1, 1), width: 4, height: 2 };
    println!("{} {}", p.manhattan(), geometry::distance2(&p, &Point::new(0, 0)));
    println!("{} {} {}", r.area(), r.contains(&Point::new(2, 2)), r.contains(&p));
    println!("{} {}", geometry::square(r.width), Point::LIMIT);
}
