// A field no struct of the program has is refused with a code, here a
// range's bounds read from a variable declared a range.
use std::ops::Range;

fn main() {
    let r: Range<usize> = 2..5;
    println!("{}", r.start);
}
