// `collect` builds a map from pairs and a set from values, by the `let`'s
// type or the turbofish; a sorted kind walks its keys in order.
use std::collections::BTreeMap;
use std::collections::BTreeSet;
use std::collections::HashMap;
use std::collections::HashSet;

fn main() {
    let words = vec!["kiwi", "fig", "banana", "fig"];
    let lengths: HashMap<&str, usize> = words.iter().map(|w| (*w, w.len())).collect();
    println!("{} {} {}", lengths.len(), lengths["banana"], lengths["fig"]);
    let sorted: BTreeMap<usize, &str> = words.iter().map(|w| (w.len(), *w)).collect();
    for (n, w) in &sorted {
        println!("{} {}", n, w);
    }
    let unique = words.iter().collect::<HashSet<_>>();
    println!("{} {}", unique.len(), unique.contains(&"fig"));
    let letters: BTreeSet<char> = words.iter().flat_map(|w| w.chars()).collect();
    let spelled: String = letters.iter().collect();
    println!("{}", spelled);
    let pairs: HashSet<(i32, i32)> = (0..6).map(|i| (i % 2, i % 3)).collect();
    let mut listed: Vec<(i32, i32)> = pairs.into_iter().collect();
    listed.sort();
    println!("{:?}", listed);
}
