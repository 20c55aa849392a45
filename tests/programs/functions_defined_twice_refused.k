// A name defined twice at one level is refused, as rustc refuses it: a call
// could reach either, and neither is the one the program means.
fn pick() -> i64 { 1 }
fn outer() -> i64 {
    fn inner() -> i64 { 40 }
    inner() + 2
}
fn pick() -> i64 { 2 }
fn main() -> i64 {
    println(pick());
    println(outer());
    0
}
