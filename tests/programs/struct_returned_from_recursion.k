struct P { x: i64, y: i64 }

fn mk(n: i64) -> P {
    if n == 0 {
        return P { x: 1, y: 2 };
    }
    let t = mk(n - 1);
    P { x: t.x + 1, y: t.y + 1 }
}

fn main() -> i64 {
    let p = mk(5);
    println(0);
    p.x * 10 + p.y
}
