// An address inside a live block is no block of its own: releasing it stops
// the program, and the block around it stays whole.
fn main() -> i64 {
    let p = malloc(32);
    println("allocated");
    free(p + 8);
    println("not reached");
    0
}
