enum A { X, Y }
enum B { P, Q }
fn main() -> i64 {
    let a = A::Y;
    match a {
        B::Q => 1,
        _ => 2,
    }
}
