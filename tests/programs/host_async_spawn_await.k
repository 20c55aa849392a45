fn main() -> i64 {
    let first = host_async_spawn(42);
    let second = host_async_spawn(7);
    println(host_async_await(second));
    println(host_async_await(99));
    host_async_await(first)
}
