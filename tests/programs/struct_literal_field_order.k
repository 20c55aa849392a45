struct P { x: i64, y: i64 }
struct T { a: i64, b: i64, c: i64 }
fn mk(n: i64) -> P { P { y: n + 1, x: n } }
fn main() -> i64 {
    let a = P { x: 1, y: 2 };
    let b = P { y: 7, x: 3 };
    println(b.x);
    println(b.y);
    let q = mk(4);
    println(q.x * 10 + q.y);
    let t = T { c: 3, a: 1, b: 2 };
    println(t.a * 100 + t.b * 10 + t.c);
    let mut u = T { b: 5, c: 6, a: 4 };
    u.c = 9;
    println(u.a * 100 + u.b * 10 + u.c);
    a.x
}
