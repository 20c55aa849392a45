fn classify(n: i64) -> i64 {
    match n {
        0 => 10,
        1 => 20,
    }
}

fn main() -> i64 {
    println(classify(1));
    println(classify(5));
    0
}
