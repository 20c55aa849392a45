// The second `use` of a module is served from the first load: one trace.
use mathlib::add3;
use mathlib::add3;

fn main() -> i64 { add3(1, 2, 3) + helper() }
