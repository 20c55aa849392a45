// Modules written in the program: items reached by path, brought in by
// `use`, a nested module reached through its parent, and an impl's
// associated constant read inside (`Self::`) and outside the module.
mod geometry {
    pub struct Point {
        pub x: i32,
        pub y: i32,
    }

    impl Point {
        pub const SCALE: i32 = 10;

        pub fn scaled_sum(&self) -> i32 {
            (self.x + self.y) * Self::SCALE
        }
    }

    pub fn origin_distance(p: &Point) -> i32 {
        p.x.abs() + p.y.abs()
    }

    pub fn describe(p: &Point) -> String {
        format!("({}, {}) at {}", p.x, p.y, origin_distance(p))
    }

    pub mod report {
        pub fn twice(n: i32) -> i32 {
            helper(n) * 2
        }

        fn helper(n: i32) -> i32 {
            n + 1
        }
    }
}

use geometry::Point;

const fn cube(n: i64) -> i64 {
    n * n * n
}

const BIG: i64 = cube(5);

fn main() {
    let p = Point { x: -3, y: 4 };
    println!("{}", geometry::describe(&p));
    println!("{} {}", p.scaled_sum(), geometry::Point::SCALE + Point::SCALE);
    println!("{} {}", geometry::report::twice(20), BIG);
}
