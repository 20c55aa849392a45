// A load through a bad address ends the run with one line, not a bare signal.
fn at(p: *const i64) -> i64 {
    *p
}

fn main() -> i64 {
    println(1);
    at(8)
}
