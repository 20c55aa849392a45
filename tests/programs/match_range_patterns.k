// `a..b` matches a <= x < b and `a..=b` matches a <= x <= b, in `match` and
// in `if let`, as the same ranges do in `for`.
fn half_open(x: i64) -> i64 {
    match x {
        1..10 => 1,
        _ => 0,
    }
}

fn inclusive(x: i64) -> i64 {
    match x {
        1..=10 => 1,
        _ => 0,
    }
}

// 1 child, 2 teen, 3 adult, 4 senior
fn bucket(age: i64) -> i64 {
    match age {
        0..13 => 1,
        13..20 => 2,
        20..=64 => 3,
        _ => 4,
    }
}

fn main() -> i64 {
    let edges = [0, 1, 9, 10, 11];
    for x in edges {
        println(half_open(x) * 10 + inclusive(x));
    }
    let ages = [12, 13, 19, 20, 64, 65];
    for age in ages { println(bucket(age)); }
    let mut hits = 0;
    if let 1..10 = 10 { hits += 1; }
    if let 1..=10 = 10 { hits += 10; }
    hits
}
