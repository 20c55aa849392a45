use std::collections::{BTreeMap, HashMap, HashSet};

struct Stats {
    words: usize,
    chars: usize,
    longest: String,
    freq: HashMap<String, u32>,
}

impl Stats {
    fn from_text(text: &str) -> Stats {
        let mut freq = HashMap::new();
        let mut longest = String::new();
        let mut words = 0;
        for raw in text.split_whitespace() {
            let w: String = raw
                .trim_matches(|c: char| !c.is_alphanumeric())
                .to_lowercase();
            if w.is_empty() {
                continue;
            }
            words += 1;
            if w.len() > longest.len() {
                longest = w.clone();
            }
            *freq.entry(w).or_insert(0) += 1;
        }
        Stats { words, chars: text.chars().count(), longest, freq }
    }

    fn top(&self, n: usize) -> Vec<(&str, u32)> {
        let mut v: Vec<(&str, u32)> = self.freq.iter().map(|(k, &c)| (k.as_str(), c)).collect();
        v.sort_by(|a, b| b.1.cmp(&a.1).then_with(|| a.0.cmp(b.0)));
        v.truncate(n);
        v
    }
}

fn is_palindrome(s: &str) -> bool {
    let cleaned: Vec<char> = s.chars().filter(|c| c.is_alphanumeric()).map(|c| c.to_ascii_lowercase()).collect();
    cleaned.iter().eq(cleaned.iter().rev())
}

fn anagram_key(w: &str) -> String {
    let mut cs: Vec<char> = w.to_lowercase().chars().collect();
    cs.sort_unstable();
    cs.into_iter().collect()
}

fn capitalize(w: &str) -> String {
    let mut c = w.chars();
    match c.next() {
        Some(first) => first.to_uppercase().collect::<String>() + c.as_str(),
        None => String::new(),
    }
}

fn main() {
    let text = "The quick brown fox jumps over the lazy dog. The dog sleeps; the fox runs!
A man, a plan, a canal: Panama. Was it a car or a cat I saw?
Listen, silent night: enlist the tinsel. Évian naïve café.";
    let stats = Stats::from_text(text);
    println!("words={} chars={} bytes={} longest={}", stats.words, stats.chars, text.len(), stats.longest);
    for (i, (w, c)) in stats.top(5).iter().enumerate() {
        println!("{:>2}. {:<8}{:>3} {}", i + 1, w, c, "#".repeat(*c as usize));
    }
    let sentences: Vec<&str> = text
        .split(|c| c == '.' || c == '?' || c == '!')
        .map(str::trim)
        .filter(|s| !s.is_empty())
        .collect();
    for s in &sentences {
        if is_palindrome(s) {
            println!("palindrome: {}", s);
        }
    }
    let mut groups: BTreeMap<String, Vec<String>> = BTreeMap::new();
    let mut seen = HashSet::new();
    for w in text.split(|c: char| !c.is_alphabetic()).filter(|w| w.len() > 3) {
        let lw = w.to_lowercase();
        if seen.insert(lw.clone()) {
            groups.entry(anagram_key(&lw)).or_default().push(lw);
        }
    }
    for (key, ws) in groups.iter().filter(|(_, v)| v.len() > 1) {
        println!("{key}: {}", ws.join(" "));
    }
    let title: Vec<String> = "hello wide world".split(' ').map(capitalize).collect();
    println!("{}", title.join(" "));
    for (i, c) in "naïve".char_indices() {
        print!("{}:{} ", i, c);
    }
    println!();
    let accented = text.chars().filter(|c| !c.is_ascii()).count();
    let vowels = text.bytes().filter(|b| b"aeiouAEIOU".contains(b)).count();
    println!("non-ascii={} vowels={}", accented, vowels);
    let acronym: String = "portable network graphics".split_whitespace().filter_map(|w| w.chars().next()).map(|c| c.to_ascii_uppercase()).collect();
    println!("{}", acronym);
    let rev_words: String = "one two  three".split(' ').rev().collect::<Vec<_>>().join(" ");
    println!("[{}]", rev_words);
    let caps = text.lines().next().unwrap().chars().filter(char::is_ascii_uppercase).count();
    println!("caps on first line: {caps}");
    let pos = text.find("fox").unwrap();
    let rpos = text.rfind("fox").unwrap();
    println!("fox at {} and {}: {:?}", pos, rpos, &text[pos..pos + 9]);
}
