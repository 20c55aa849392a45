fn main() -> i64 {
    println(1);
    println(2);
    3
}
