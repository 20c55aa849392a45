fn main() -> i64 {
    0
}
