pub fn twice(n: i64) -> i64 {
    debug!(n);
    n * 2
}
