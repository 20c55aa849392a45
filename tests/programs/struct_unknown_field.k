struct P { x: i64, y: i64 }
fn main() -> i64 {
    let p = P { x: 3, y: 4 };
    p.z
}
