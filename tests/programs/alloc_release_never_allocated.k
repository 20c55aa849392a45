// An address the heap never handed out, with nothing mapped below it on a
// native target: the release stops with the same message, not a bare crash.
// The address comes from a function: a number written where an address is
// taken is refused before the program runs.
fn wild(address: i64) -> i64 {
    address
}

fn main() -> i64 {
    println("before");
    free(wild(123456));
    println("not reached");
    0
}
