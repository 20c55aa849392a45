struct Q { a: i64, b: i64, c: i64 }
fn main() -> i64 {
    let mut total = 0;
    for i in 0..1000000 {
        let q = Q { a: i, b: 2, c: 3 };
        total = total + q.c + q.a - q.a;
    }
    total
}
