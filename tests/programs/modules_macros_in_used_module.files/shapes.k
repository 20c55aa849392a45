macro_rules! square {
    ($x:expr) => { $x * $x }
}

pub fn area(side: i64) -> i64 {
    println!("area of side {}", side);
    square!(side)
}
