struct P { x: i64, y: i64 }
struct W { p: P, k: i64 }
fn bump(n: i64) -> P { let mut q = P { x: n, y: n }; q.y = q.y + 100; q }
fn wrap() -> W { let mut w = W { p: P { x: 0, y: 0 }, k: 1 }; w.p = P { x: 8, y: 9 }; w }
fn main() -> i64 {
    let mut m = P { x: 5, y: 6 };
    m.x = 50;
    println(m.x + m.y);
    let mut s = P { x: 0, y: 0 };
    for i in 0..5 { s.x = s.x + i; s.y = s.y + 1; }
    println(s.x * 10 + s.y);
    let b = bump(3);
    println(b.y);
    let w = wrap();
    let p = w.p;
    println(p.x * 10 + p.y);
    m.y = 1;
    m.x + m.y
}
