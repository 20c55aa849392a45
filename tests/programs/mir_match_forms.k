fn grade(x: i64) -> i64 {
    match x {
        n if n > 90 => 1,
        50..=90 => 2,
        0 | 1 => 4,
        _ => 3,
    }
}

fn main() -> i64 {
    let mut total = 0;
    for i in 1..=4 {
        total = total + i;
    }
    grade(95) * 1000 + grade(50) * 100 + grade(1) * 10 + grade(20) + total * 10000
}
