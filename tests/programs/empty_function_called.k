// Functions with an empty body are defined and callable; they return 0.
fn noop() {}

fn log(x: i64) { }

struct Counter { n: i64 }

impl Counter {
    fn reset(&mut self) {}
}

fn main() -> i64 {
    noop();
    log(5);
    let mut c = Counter { n: 3 };
    c.reset();
    println(c.n);
    noop()
}
