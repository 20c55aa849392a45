// A program over several files: `mod name;` reads name.k or name/mod.k
// beside this file, and a module file's own `mod` items read files in the
// directory named after it. A trait declared in one module is implemented
// in others.
mod geometry;
mod store;
mod util;

use geometry::shapes::{Shape, Describe};
use store::item::Item;

fn show<T: Describe>(d: &T) {
    println!("{}", d.describe());
}

fn main() {
    println!("{} {} {}", util::run(), geometry::run(), store::run());
    let shapes = vec![Shape::Circle(1), geometry::shapes::Shape::Square(4)];
    let mut total = 0;
    for s in shapes.iter() {
        total += geometry::shapes::area(s);
        println!("{}", s.describe());
    }
    println!("total {} scaled {}", total, geometry::units::scale(total));
    let items = vec![Item::new("apple", 3), Item::new("pear", 5)];
    for it in items.iter() {
        show(it);
    }
    println!("{} {}", store::total(&items), store::item::LIMIT);
}
