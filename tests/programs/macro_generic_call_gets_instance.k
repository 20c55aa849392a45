fn id<T>(x: T) -> T { x }
macro_rules! via_id { ($x:expr) => { id::<i64>($x) } }
fn main() -> i64 { via_id!(42) }
