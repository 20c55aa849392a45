pub fn run() -> i64 {
    1
}
