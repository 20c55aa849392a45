// A blocking job still running in compiled code when `main` returns ends
// with the program, as a thread does: its code stays in place until then,
// and the run ends with `main`'s result.
fn ticker() -> i64 {
    let mut ticks = 0;
    while ticks >= 0 {
        thread_sleep_ms(1);
        ticks = ticks + 1;
    }
    ticks
}

fn main() -> i64 {
    blocking_spawn(ticker);
    blocking_spawn(ticker);
    thread_sleep_ms(5);
    println!("jobs running");
    7
}
