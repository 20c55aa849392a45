// A module that is nowhere: the `use` is passed over with a warning and the
// program still runs.
use nothere::x;

fn main() -> i64 { 1 }
