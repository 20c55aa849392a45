pub struct Point {
    pub x: i32,
    pub y: i32,
}

impl Point {
    pub const LIMIT: i32 = 100;

    pub fn new(x: i32, y: i32) -> Point {
        Point { x, y }
    }

    pub fn manhattan(&self) -> i32 {
        self.x.abs() + self.y.abs()
    }
}

pub fn distance2(a: &Point, b: &Point) -> i32 {
    (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)
}

pub struct Rect {
    pub corner: Point,
    pub width: i32,
    pub height: i32,
}

impl Rect {
    pub fn area(&self) -> i32 {
        self.width * self.height
    }

    pub fn contains(&self, p: &Point) -> bool {
        p.x >= self.corner.x && p.x < self.corner.x + self.width && p.y >= self.corner.y
            && p.y < self.corner.y + self.height
    }
}

pub fn square(n: i32) -> i32 {
    n * n
}
