fn main() -> i64 {
    let p = runtime_malloc(3);
    runtime_free(p);
    1
}
