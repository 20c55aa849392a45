// A worker started by its name and through a variable holding it: both run
// on their own thread and their results come back through the join.
fn square_plus(n: i64) -> i64 {
    println(n);
    n * n + 1
}

fn main() -> i64 {
    let direct = thread_spawn(square_plus, 6);
    let a = thread_join(direct);
    let f = square_plus;
    let held = thread_spawn(f, 3);
    let b = thread_join(held);
    println(a);
    println(b);
    a + b
}
