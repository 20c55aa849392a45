// Maps as Rust programs use them: text keys compared by their text, counts
// through entry().or_insert(), a sorted map walked in key order, values of
// floats and vectors, borrowed keys, remove, get, contains_key.
use std::collections::HashMap;
use std::collections::BTreeMap;

fn count_words(text: &str) -> HashMap<String, i64> {
    let mut counts = HashMap::new();
    let words = vec!["the", "cat", "the", "hat", "the"];
    for w in words {
        *counts.entry(w.to_string()).or_insert(0) += 1;
    }
    counts
}

fn main() {
    let mut ages: HashMap<String, i64> = HashMap::new();
    ages.insert(String::from("ann"), 31);
    ages.insert(String::from("bob"), 27);
    let key = format!("{}{}", "an", "n");
    match ages.get(&key) {
        Some(a) => println!("ann is {}", a),
        None => println!("no ann"),
    }
    if let Some(b) = ages.get("bob") {
        println!("bob is {}", b);
    }
    println!("{} {}", ages.contains_key("zed"), ages.len());
    ages.insert(String::from("ann"), 32);
    println!("{}", ages["ann"]);
    let counts = count_words("ignored");
    println!("the: {}", counts["the"]);
    let mut sorted: BTreeMap<i64, f64> = BTreeMap::new();
    sorted.insert(3, 0.5);
    sorted.insert(1, 1.5);
    sorted.insert(2, 2.5);
    for (k, v) in &sorted {
        println!("{} -> {}", k, v);
    }
    let mut total = 0;
    for v in ages.values() {
        total += v;
    }
    println!("{}", total);
    let mut scores = HashMap::new();
    scores.insert(7, 1.25);
    println!("{}", scores[&7] * 2.0);
    if let Some(old) = ages.remove("bob") {
        println!("removed {} left {}", old, ages.len());
    }
    let mut by_len: HashMap<i64, Vec<String>> = HashMap::new();
    for w in vec!["a", "bb", "cc", "d"] {
        by_len.entry(w.len()).or_default().push(w.to_string());
    }
    println!("{}", by_len[&2].len());
}
