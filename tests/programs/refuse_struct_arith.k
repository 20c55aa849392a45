struct Point { x: i64, y: i64 }

fn main() -> i64 {
    let p = Point { x: 1, y: 2 };
    let q = p + 16;
    q.y
}
