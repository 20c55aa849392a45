// Word frequencies: counts in a map, its pairs collected and sorted by
// count (highest first) then by word, the top three joined into a line.
use std::collections::HashMap;

fn main() {
    let text = "the cat sat on the mat the dog sat on the log a cat ran";
    let mut counts: HashMap<String, i64> = HashMap::new();
    for word in text.split_whitespace() {
        *counts.entry(word.to_string()).or_insert(0) += 1;
    }
    let mut pairs: Vec<(String, i64)> = counts.iter().map(|(w, c)| (w.clone(), *c)).collect();
    pairs.sort_by(|a, b| b.1.cmp(&a.1).then_with(|| a.0.cmp(&b.0)));
    let top: Vec<String> = pairs.iter().take(3).map(|(w, c)| format!("{}={}", w, c)).collect();
    println!("{}", top.join(", "));
    let singles = pairs.iter().filter(|p| p.1 == 1).count();
    println!("{} distinct, {} once", pairs.len(), singles);
    let rest: Vec<&str> = pairs.iter().skip(4).map(|p| p.0.as_str()).collect();
    println!("{}", rest.concat());
    let total: i64 = counts.values().sum();
    println!("{} words, most {}", total, counts.values().max().unwrap());
    let first_long = pairs.iter().map(|p| &p.0).find(|w| w.len() > 2).unwrap();
    println!("{}", first_long);
}
