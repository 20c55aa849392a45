// A `static mut` is not read: the compile stops at it rather than share one
// changing global that no other code path knows.
static mut COUNTER: i32 = 0;

fn main() {
    println!("{}", 1);
}
