fn main() -> i64 {
    i64::MAX
}
