macro_rules! sum { ($($x:expr),*) => { 0 $(+ $x)* } }
macro_rules! double { ($x:expr) => { sum!($x, $x) } }
fn main() -> i64 {
    let mut t = 0;
    for i in 0..3 {
        t = t + double!(i);
    }
    if t > 0 {
        println!("{}", t);
    }
    let m = match t {
        6 => sum!(),
        _ => vec![1, 2][1],
    };
    t * 10 + m
}
