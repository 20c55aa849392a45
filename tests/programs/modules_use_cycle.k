// a.k and b.k use each other. The `use` items inside a module are not
// followed, so the cycle ends at once and each module loads one time.
use a::fa;
use b::fb;

fn main() -> i64 { fa() + fb() }
