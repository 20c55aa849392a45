// A thread still running in compiled code when `main` returns ends with the
// program: its code stays in place until then, and the run ends with `main`'s
// result, as a linked program does.
fn ticker(ms: i64) -> i64 {
    let mut ticks = 0;
    while ticks >= 0 {
        thread_sleep_ms(ms);
        ticks = ticks + 1;
    }
    ticks
}

fn main() -> i64 {
    thread_spawn(ticker, 0);
    thread_spawn(ticker, 1);
    thread_sleep_ms(20);
    println(1);
    7
}
