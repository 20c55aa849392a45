// A generic struct built with empty collections has its type argument
// fixed by the calls that follow, which this compiler does not follow: its
// methods would run on words and give a `char` back as a number. The call
// that hands it a value of another type than an integer stops the compile.
use std::collections::HashMap;

struct Counter<K> {
    counts: HashMap<K, u32>,
    order: Vec<K>,
}

impl<K: Copy + std::hash::Hash + Eq> Counter<K> {
    fn add(&mut self, k: K) {
        if !self.counts.contains_key(&k) {
            self.order.push(k);
        }
        *self.counts.entry(k).or_insert(0) += 1;
    }
    fn first(&self) -> K {
        self.order[0]
    }
}

fn main() {
    let mut c = Counter { counts: HashMap::new(), order: Vec::new() };
    for ch in "banana".chars() {
        c.add(ch);
    }
    println!("{} {}", c.first(), c.counts.len());
}
