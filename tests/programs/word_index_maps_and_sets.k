// A word index: BTreeMap walked in key order, entry with or_insert_with and
// or_default, and_modify, values_mut, retain, and sets combined.
use std::collections::BTreeMap;
use std::collections::BTreeSet;
use std::collections::HashMap;
use std::collections::HashSet;

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
enum Kind {
    Short,
    Long,
}

#[derive(Debug, Clone, PartialEq, Eq, Hash)]
struct Tag {
    kind: Kind,
    first: char,
}

fn main() {
    let text = "the quick brown fox jumps over the lazy dog the fox";
    let mut index: BTreeMap<String, Vec<usize>> = BTreeMap::new();
    for (i, w) in text.split_whitespace().enumerate() {
        index.entry(w.to_string()).or_insert_with(Vec::new).push(i);
    }
    for (word, places) in &index {
        println!("{:<6} {:?}", word, places);
    }
    let mut counts: HashMap<&str, i32> = HashMap::new();
    for w in text.split_whitespace() {
        *counts.entry(w).or_default() += 1;
    }
    let mut seen: HashMap<String, i32> = HashMap::new();
    for w in text.split_whitespace() {
        seen.entry(w.to_string()).and_modify(|n| *n += 1).or_insert(1);
    }
    println!("{} {} {}", counts["the"], seen["fox"], seen["dog"]);
    for n in counts.values_mut() {
        *n *= 10;
    }
    counts.retain(|_, n| *n > 10);
    let mut kept: Vec<(&str, i32)> = counts.iter().map(|(w, n)| (*w, *n)).collect();
    kept.sort();
    println!("{:?}", kept);
    if let Some(n) = seen.get_mut("lazy") {
        *n += 100;
    }
    println!("{} {:?}", seen["lazy"], seen.remove("dog").is_some());
    println!("{} {}", seen.contains_key("dog"), seen.len());

    let mut by_tag: HashMap<Tag, Vec<&str>> = HashMap::new();
    for w in text.split_whitespace() {
        let kind = if w.len() > 3 { Kind::Long } else { Kind::Short };
        let tag = Tag { kind, first: w.chars().next().unwrap() };
        by_tag.entry(tag).or_insert_with(Vec::new).push(w);
    }
    let mut firsts: HashMap<char, Vec<usize>> = HashMap::new();
    for (i, w) in text.split_whitespace().enumerate() {
        firsts.entry(w.chars().next().unwrap()).or_insert_with(Vec::new).push(i);
    }
    let wanted = &'q';
    println!("{:?} {} {}", firsts[&'t'], firsts.contains_key(&'x'), firsts.contains_key(wanted));
    let probe = Tag { kind: Kind::Short, first: 't' };
    println!("{:?} {}", by_tag[&probe], by_tag.len());
    let mut levels: BTreeMap<(Kind, usize), usize> = BTreeMap::new();
    for w in text.split_whitespace() {
        let kind = if w.len() > 3 { Kind::Long } else { Kind::Short };
        *levels.entry((kind, w.len())).or_insert(0) += 1;
    }
    for ((kind, len), n) in &levels {
        let name = match kind {
            Kind::Short => "short",
            Kind::Long => "long",
        };
        println!("{} {} {}", name, len, n);
    }

    let a: HashSet<i32> = [1, 2, 3, 4].iter().cloned().collect();
    let mut b = HashSet::new();
    for x in [3, 4, 5, 6] {
        b.insert(x);
    }
    println!("{} {}", b.insert(5), b.insert(7));
    let mut u: Vec<i32> = a.union(&b).cloned().collect();
    u.sort();
    let mut i: Vec<i32> = a.intersection(&b).cloned().collect();
    i.sort();
    let mut d: Vec<&i32> = a.difference(&b).collect();
    d.sort();
    println!("{:?} {:?} {:?}", u, i, d);
    let letters: BTreeSet<char> = text.chars().filter(|c| c.is_alphabetic()).collect();
    let first: String = letters.iter().take(5).collect();
    println!("{} {} {}", letters.len(), first, letters.contains(&'z'));
    let mut names: BTreeSet<String> = BTreeSet::new();
    for w in ["pear", "apple", "fig", "apple"] {
        names.insert(w.to_string());
    }
    let listed: Vec<String> = names.iter().cloned().collect();
    println!("{}", listed.join(","));
}
