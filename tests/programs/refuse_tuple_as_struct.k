struct Point { x: i64, y: i64 }

fn norm1(p: Point) -> i64 { p.x + p.y }

fn main() -> i64 {
    norm1((3, 4))
}
