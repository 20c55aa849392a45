struct V { a: i64, b: i64, c: i64 }
fn make(k: i64) -> V { V { a: k, b: k * 2, c: k * 3 } }
fn total(v: V) -> i64 { v.a + v.b + v.c }
fn main() -> i64 {
    let mut s = 0;
    for k in 0..5 {
        let v = make(k);
        s = s + total(v);
    }
    s
}
