// Structs through calls: small records built, passed and returned by value.
struct V { a: i64, b: i64, c: i64 }

fn make(k: i64) -> V { V { a: k % 97, b: (k * 3) % 89, c: (k * 7) % 83 } }

fn add(x: V, y: V) -> V { V { a: (x.a + y.a) % 1000003, b: (x.b + y.b) % 1000003, c: (x.c + y.c) % 1000003 } }

fn weight(v: V) -> i64 { v.a + 2 * v.b + 3 * v.c }

fn main() -> i64 {
    let mut acc = make(1);
    let mut check = 0;
    for k in 0..5000000 {
        acc = add(acc, make(k));
        if k % 1000 == 0 { check = (check + weight(acc)) % 1000003; }
    }
    println(check);
    println(weight(acc));
    0
}
