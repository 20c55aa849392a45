// Struct results stay valid wherever they go: kept across loop iterations,
// handed on through several calls, nested in other structs, holding arrays,
// changed through &mut, pushed into a vector.
struct Point { x: i64, y: i64 }
struct Segment { a: Point, b: Point }
struct Stats { values: [i64; 4], count: i64 }

fn point(x: i64, y: i64) -> Point { Point { x: x, y: y } }
fn moved(p: Point, dx: i64) -> Point { point(p.x + dx, p.y) }
fn twice_moved(p: Point, dx: i64) -> Point { moved(moved(p, dx), dx) }
fn same(p: Point) -> Point { p }
fn segment(n: i64) -> Segment { Segment { a: point(n, n), b: twice_moved(point(n, 0), 5) } }
fn length2(s: Segment) -> i64 {
    let dx = s.b.x - s.a.x;
    let dy = s.b.y - s.a.y;
    dx * dx + dy * dy
}
fn stats(base: i64) -> Stats { Stats { values: [base, base + 1, base + 2, base + 3], count: 4 } }
fn nudge(p: &mut Point) { p.x = p.x + 100; }
fn best_of(n: i64) -> Point {
    let mut best = point(0, 0);
    for i in 0..n {
        let c = point(i * 7 % 10, i);
        if c.x > best.x { best = c; }
    }
    best
}

fn main() -> i64 {
    // The previous result outlives the next call of the same function.
    let mut prev = point(0, 0);
    let mut trail = 0;
    for i in 1..5 {
        let cur = point(i, i * i);
        trail = trail * 10 + prev.y;
        prev = cur;
    }
    println(trail);
    println(prev.x * 100 + prev.y);

    let p = twice_moved(point(1, 2), 10);
    println(p.x);
    let q = same(p);
    println(q.x + q.y);

    let s = segment(3);
    println(length2(s));
    println(s.b.x);

    let mut total = 0;
    for k in 0..3 {
        let st = stats(k * 10);
        for j in 0..st.count { total = total + st.values[j]; }
    }
    println(total);

    let mut m = point(1, 1);
    nudge(&mut m);
    println(m.x);

    let b = best_of(10);
    println(b.x * 100 + b.y);

    let mut kept = [dynamic]i64 {};
    for i in 0..3 {
        let r = point(i, i + 1);
        kept.push(r.x * 10 + r.y);
    }
    println(kept[0] + kept[1] + kept[2]);
    0
}
