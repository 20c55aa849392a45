pub struct Point {
    pub x: i64,
    pub y: i64,
}

pub fn manhattan(a: &Point, b: &Point) -> i64 {
    let dx = if a.x > b.x { a.x - b.x } else { b.x - a.x };
    let dy = if a.y > b.y { a.y - b.y } else { b.y - a.y };
    dx + dy
}

pub fn origin() -> Point {
    Point { x: 0, y: 0 }
}
