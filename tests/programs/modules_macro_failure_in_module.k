// A macro that does not expand in a used module stops the compile, naming
// the module.
use util::twice;

fn main() -> i64 { twice(4) }
