// A module beside the program: `use` of one item brings in the whole file,
// private functions too.
use mathlib::add3;

fn main() -> i64 { add3(1, 2, 3) + helper() }
