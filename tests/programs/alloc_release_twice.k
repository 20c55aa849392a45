// A block released twice: the second release stops the program before it
// writes to memory the heap may already have handed out again.
fn main() -> i64 {
    let s = host_str_to_uppercase("twice");
    println_str(s);
    free(s);
    free(s);
    println("not reached");
    0
}
