use std::io::{self, Read, Write};

#[inline]
pub fn add<T: Add + Copy, 'a>(a: T, b: &'a T) -> T where T: Clone { a + *b }

fn main() -> i64 {
    let mut total = 0;
    for i in 0..=10 { total += i * 2 << 1; }
    while total > 3 && !done { total -= 1; }
    if total == 4 || total != 5 { return total; } else if let Some(x) = find(total) { x } else { 0 }
}
