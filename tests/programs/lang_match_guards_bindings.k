fn classify(n: i64) -> i64 {
    match n {
        0 => 100,
        x if x < 0 => 200,
        x if x % 2 == 0 => x * 10,
        _ => 1,
    }
}
fn pick(o: Option<i64>) -> i64 {
    match o { Some(v) if v > 5 => v, Some(v) => v + 1000, None => -1 }
}
fn main() -> i64 {
    println(classify(0));
    println(classify(-3));
    println(classify(4));
    println(classify(7));
    println(pick(Some(9)));
    println(pick(Some(2)));
    println(pick(None));
    let r = match 3 { 1 | 2 => 10, 3..=5 => 20, _ => 30 };
    r
}
