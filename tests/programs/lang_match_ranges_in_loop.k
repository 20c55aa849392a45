fn grade(score: i64) -> i64 {
    let g = match score {
        90..=100 => 4,
        80..=89 => 3,
        s if s >= 50 => 2,
        _ => 0,
    };
    g
}
fn main() -> i64 {
    let mut total = 0;
    let scores = [95, 85, 60, 10];
    for s in scores { total = total * 10 + grade(s); }
    total
}
