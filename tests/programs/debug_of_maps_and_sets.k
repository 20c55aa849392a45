// {:?} of maps and sets shows their entries in the order they are walked.
use std::collections::{BTreeMap, BTreeSet, HashMap};
fn main() {
    let mut m = BTreeMap::new();
    for w in "the cat and the hat and the bat".split_whitespace() { *m.entry(w).or_insert(0) += 1; }
    println!("{:?}", m);
    let s: BTreeSet<char> = "hello".chars().collect();
    let e: BTreeSet<i32> = BTreeSet::new();
    println!("{:?} {:?}", s, e);
    let mut h: HashMap<i32, Vec<i32>> = HashMap::new();
    h.insert(1, vec![2, 3]);
    println!("{:?}", h);
    println!("{:#?}", m);
}
