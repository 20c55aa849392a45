// A word count over a map of String to i32 passes the type check.
use std::collections::HashMap;

fn count_words(text: &str) -> HashMap<String, i32> {
    let mut counts: HashMap<String, i32> = HashMap::new();
    for w in text.split_whitespace() {
        let key = w.to_lowercase();
        *counts.entry(key).or_insert(0) += 1;
    }
    counts
}

fn main() {
    let text = "the quick brown fox jumps over the lazy dog The end";
    let counts = count_words(text);
    let mut pairs: Vec<(String, i32)> = counts.into_iter().collect();
    pairs.sort_by(|a, b| b.1.cmp(&a.1).then(a.0.cmp(&b.0)));
    for (w, n) in pairs.iter().take(3) {
        println!("{}: {}", w, n);
    }
    let total: i32 = pairs.iter().map(|(_, n)| n).sum();
    println!("total {}", total);
    let longest = pairs.iter().map(|(w, _)| w.len()).max().unwrap_or(0);
    println!("longest {}", longest);
}
