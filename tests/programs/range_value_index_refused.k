// A range kept as a value (a function's result) cannot index: the slice
// it names would be read as one element.
use std::ops::Range;

fn pick() -> Range<usize> {
    1..3
}

fn main() {
    let nums = vec![10, 20, 30, 40];
    println!("{:?}", &nums[pick()]);
}
