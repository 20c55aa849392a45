struct Point { x: i64, y: i64 }
struct Rect { a: Point, b: Point }
fn make(x: i64, y: i64) -> Point { Point { x: x, y: y } }
fn area(r: Rect) -> i64 { (r.b.x - r.a.x) * (r.b.y - r.a.y) }
fn shift(p: Point, d: i64) -> Point { Point { x: p.x + d, y: p.y + d } }
fn swap(p: Point) -> Point { Point { x: p.y, y: p.x } }
fn main() -> i64 {
    let q = shift(make(1, 2), 10);
    println(q.x);
    println(q.y);
    println(area(Rect { a: make(0, 0), b: make(3, 4) }));
    let mut acc = 0;
    let mut p = make(1, 2);
    for i in 0..4 { p = swap(p); acc = acc * 10 + p.x; }
    println(acc);
    q.x + q.y
}
