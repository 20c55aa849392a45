struct Point {
    x: i64,
    y: i64,
}

impl Point {
    fn new(x: i64, y: i64) -> Point {
        Point { x: x, y: y }
    }

    fn manhattan(&self) -> i64 {
        let ax = if self.x < 0 { -self.x } else { self.x };
        let ay = if self.y < 0 { -self.y } else { self.y };
        ax + ay
    }

    fn shifted(&self, dx: i64) -> Point {
        Point::new(self.x + dx, self.y)
    }
}

fn main() -> i64 {
    let p = Point::new(3, -4);
    let q = p.shifted(10);
    println(p.manhattan());
    println(q.manhattan());
    let Point { x, y } = q;
    x + y
}
