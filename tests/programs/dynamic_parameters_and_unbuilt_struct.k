struct Point { x: i64, y: i64 }

fn norm1(p: Point) -> i64 { p.x + p.y }

fn total(v: [dynamic]i64) -> i64 {
    let mut s = 0;
    for x in v { s = s + x; }
    s * 10 + v.len()
}

fn with_one_more(v: [dynamic]i64, x: i64) -> [dynamic]i64 {
    let mut w = v;
    w.push(x);
    w
}

fn main() -> i64 {
    let mut v = [dynamic]i64 {};
    v.push(4);
    v.push(5);
    println(total(v));
    let w = with_one_more(v, 6);
    println(total(w));
    println(w[2]);
    0
}
