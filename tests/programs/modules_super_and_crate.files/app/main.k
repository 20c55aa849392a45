use super::shared::triple;
use super::lib::text::len3;
use crate::geometry::area;
use helpers::inc;

fn main() -> i64 { triple(area(2, 5)) + inc(len3()) }
