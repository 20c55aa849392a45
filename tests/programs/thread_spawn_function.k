// A function handed to a host function as a value is its compiled code.
fn worker(n: i64) -> i64 {
    n * 2 + 1
}

fn main() -> i64 {
    let t = thread_spawn(worker, 20);
    thread_join(t)
}
