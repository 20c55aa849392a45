// One file, several modules, reached the ways a Rust program reaches them:
// full paths, `use` with braces, `as` and `*`, `self::`, `super::`,
// `crate::`, a `pub use` re-export, and functions of one name in several
// modules, each called through its own path.
fn main() {
    println!("{} {} {}", a::run(), b::run(), run());
    println!("{} {} {}", outer::inner::up(), outer::inner::twice(), outer::inner::from_top());
    println!("{} {}", crate::outer::base(), outer::base_plus(1));

    let p = geometry::Point::new(3, 4);
    let q = P::new(1, 1);
    println!("{} {} {}", p.dist2(), q.dist2(), area(3, 5) + perimeter(3, 5));
    let r = geometry::Rect { corner: Point::new(0, 0), w: 2, h: 3 };
    println!("{} {}", r.area(), geometry::describe(&r.corner));

    let shapes = vec![shapes::Shape::Circle(2), shapes::Shape::Square(3), shapes::Shape::Rect(2, 5)];
    for s in shapes.iter() {
        let name = match s {
            shapes::Shape::Circle(r) => format!("circle {}", r),
            shapes::Shape::Square(a) => format!("square {}", a),
            shapes::Shape::Rect(w, h) => format!("rect {}x{}", w, h),
        };
        println!("{} has area {}", name, shapes::area(s));
    }

    println!("{} {} {} {}", config::MAX, MAX, config::NAME, config::limits::DEPTH);
    println!("{} {}", config::scaled(2), deep_depth());
    println!("{} {} {}", config::classify(42), config::classify(50), config::classify(1));
    println!("{} {}", tools::helper(), tools::again());
}

fn run() -> i64 {
    0
}

const MAX: i64 = 1;

fn deep_depth() -> i64 {
    config::limits::DEPTH * MAX
}

mod a {
    pub fn run() -> i64 {
        helper() + 10
    }
    fn helper() -> i64 {
        1
    }
}

mod b {
    pub fn run() -> i64 {
        helper() + 20
    }
    fn helper() -> i64 {
        2
    }
}

mod outer {
    pub fn base() -> i64 {
        100
    }
    pub fn base_plus(n: i64) -> i64 {
        base() + inner::twice() + n
    }
    pub mod inner {
        pub fn up() -> i64 {
            super::base() + 1
        }
        pub fn twice() -> i64 {
            self::seven() * 2
        }
        fn seven() -> i64 {
            7
        }
        pub fn from_top() -> i64 {
            crate::run() + crate::a::run()
        }
    }
}

mod geometry {
    pub struct Point {
        pub x: i64,
        pub y: i64,
    }

    impl Point {
        pub fn new(x: i64, y: i64) -> Point {
            Point { x, y }
        }
        pub fn dist2(&self) -> i64 {
            square(self.x) + square(self.y)
        }
    }

    pub struct Rect {
        pub corner: Point,
        pub w: i64,
        pub h: i64,
    }

    impl Rect {
        pub fn area(&self) -> i64 {
            area(self.w, self.h)
        }
    }

    fn square(n: i64) -> i64 {
        n * n
    }

    pub fn area(w: i64, h: i64) -> i64 {
        w * h
    }

    pub fn perimeter(w: i64, h: i64) -> i64 {
        2 * (w + h)
    }

    pub fn describe(p: &Point) -> String {
        format!("({}, {})", p.x, p.y)
    }
}

use geometry::{area, Point};
use geometry::Point as P;
use geometry::*;

mod shapes {
    pub enum Shape {
        Circle(i64),
        Square(i64),
        Rect(i64, i64),
    }

    pub fn area(s: &Shape) -> i64 {
        match s {
            Shape::Circle(r) => 3 * r * r,
            Shape::Square(a) => a * a,
            Shape::Rect(w, h) => w * h,
        }
    }
}

mod config {
    pub const MAX: i64 = 42;
    pub static NAME: &str = "kivo";

    pub fn scaled(n: i64) -> i64 {
        // The module's own MAX, not the top level's.
        MAX * n
    }

    pub fn classify(n: i64) -> &'static str {
        match n {
            MAX => "at the limit",
            _ if n > MAX => "over",
            _ => "under",
        }
    }

    pub mod limits {
        pub const DEPTH: i64 = 7;
    }
}

mod tools {
    mod hidden {
        pub fn helper() -> i64 {
            5
        }
    }
    pub use self::hidden::helper;
    pub use hidden::helper as again;
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn runs_apart() {
        assert_eq!(a::run(), b::run());
    }
}
