// A function of a module that could not be loaded is unknown: the run ends
// when main calls it.
use nothere::x;

fn main() -> i64 { x() }
