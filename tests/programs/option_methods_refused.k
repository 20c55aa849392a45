// Option and result methods lowering cannot compute stop the compile,
// naming the method: a default of a struct without one, and methods it
// does not have.
struct Point {
    x: i64,
    y: i64,
}

fn main() -> i64 {
    let p: Option<Point> = None;
    let q = p.unwrap_or_default();
    let n: Option<i64> = Some(3);
    let s = n.as_slice();
    let r: Result<i64, String> = Ok(1);
    let t = r.inspect_err(|e| println!("{}", e)).unwrap();
    q.x + s.len() as i64 + t
}
