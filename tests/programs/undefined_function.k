fn main() -> i64 {
    undefined_fn(1)
}
