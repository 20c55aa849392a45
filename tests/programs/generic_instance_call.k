fn id<T>(x: T) -> T { x }
fn add(a: i64, b: i64) -> i64 { a + b }
fn main() -> i64 {
    let a = id::<i64>(41);
    let b = id(1);
    add(a, b)
}
