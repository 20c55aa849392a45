// `pub mod strs;` in util.k, used by name, brings in strs.k beside it; its
// functions come both bare and qualified.
use util::strs;

fn main() -> i64 { strs::twice(4) + twice(1) }
