// A callee that keeps a struct it is given (in a field of a struct it is lent,
// directly or through a further call) gets storage that outlives the loop
// building it; one that only reads it, even recursively, lets the caller
// reuse one slot.
struct Point { x: i64, y: i64 }
struct Holder { p: Point }

fn point(x: i64, y: i64) -> Point { Point { x: x, y: y } }
fn keep(h: &mut Holder, p: Point) { h.p = p; }
fn keep_later(h: &mut Holder, p: Point) { keep(h, p); }
fn depth(p: Point, n: i64) -> i64 {
    if n == 0 { return p.x + p.y; }
    depth(p, n - 1)
}
fn x_address(mut p: Point) -> *mut i64 { &mut p.x }

fn main() -> i64 {
    let mut h0 = Holder { p: point(0, 0) };
    let mut h1 = Holder { p: point(0, 0) };
    let mut h2 = Holder { p: point(0, 0) };
    for i in 0..3 {
        let q = point(i + 5, i);
        if i == 0 { keep(&mut h0, q); }
        if i == 1 { keep_later(&mut h1, q); }
        if i == 2 { keep(&mut h2, q); }
    }
    println(h0.p.x * 100 + h1.p.x * 10 + h2.p.x);

    let mut sum = 0;
    for i in 0..1000 {
        sum = sum + depth(point(i, 1), 3);
    }
    println(sum);

    let mut slots = [0; 2];
    for i in 0..2 {
        let r = point(i + 40, 0);
        slots[i] = x_address(r);
    }
    let first: *mut i64 = slots[0];
    println(*first);
    0
}
