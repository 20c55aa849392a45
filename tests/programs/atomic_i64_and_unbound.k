// kivoc binds no host function to atomic_i64_and (the library entry point
// does): the call is refused by name before the program runs.
fn main() -> i64 { let c = atomic_i64_new(6); atomic_i64_and(c, 3); atomic_i64_load(c) }
