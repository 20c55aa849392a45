// An f64 value where an f32 is declared, or beside one, would change its
// value silently; it is refused and asks for an `as`.
fn main() -> i64 {
    let wide: f64 = 2.5;
    let narrow: f32 = wide;
    let mixed = narrow * wide;
    0
}
