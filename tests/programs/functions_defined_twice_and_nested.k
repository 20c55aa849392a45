// A name defined twice is the later definition everywhere, and a function
// defined inside another is callable there: registration enters function
// bodies after the type check, and must give each name its last one.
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
