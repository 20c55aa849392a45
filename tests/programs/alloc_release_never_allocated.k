// An address the heap never handed out, with nothing mapped below it on a
// native target: the release stops with the same message, not a bare crash.
fn main() -> i64 {
    println("before");
    free(123456);
    println("not reached");
    0
}
