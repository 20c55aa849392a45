// Collecting into a map is refused rather than building a vector that a
// map's type would then read.
use std::collections::HashMap;

fn main() {
    let words = vec!["a", "b"];
    let m: HashMap<&str, usize> = words.iter().map(|w| (*w, w.len())).collect();
    println!("{}", m.len());
}
