// Counting words, grouping with entry().or_insert_with, and_modify, a
// sorted map's range and order, set algebra, cloning a map, a deque worked
// from both ends, and `Vec<_>` / `HashMap<_, _>` annotations left to the
// values collected.
use std::collections::{BTreeMap, BTreeSet, HashMap, HashSet, VecDeque};

fn main() {
    let text = "the cat sat on the mat the end";
    let mut counts: HashMap<&str, usize> = HashMap::new();
    for w in text.split_whitespace() {
        *counts.entry(w).or_insert(0) += 1;
    }
    let mut pairs: Vec<(&str, usize)> = counts.iter().map(|(k, v)| (*k, *v)).collect();
    pairs.sort_by(|a, b| b.1.cmp(&a.1).then(a.0.cmp(b.0)));
    println!("{:?}", &pairs[..3]);

    let mut by_len: HashMap<usize, Vec<String>> = HashMap::new();
    for w in text.split_whitespace() {
        by_len.entry(w.len()).or_insert_with(Vec::new).push(w.to_string());
    }
    let mut lens: Vec<_> = by_len.keys().copied().collect();
    lens.sort();
    for k in lens {
        println!("{} {:?}", k, by_len[&k]);
    }

    let mut score: HashMap<String, i32> = HashMap::new();
    for (name, pts) in [("ann", 3), ("bob", 5), ("ann", 4)] {
        score.entry(name.to_string()).and_modify(|s| *s += pts).or_insert(pts);
    }
    let before = score.clone();
    *score.get_mut("bob").unwrap() += 100;
    let mut names: Vec<_> = score.iter().collect();
    names.sort();
    let mut old: Vec<_> = before.into_iter().collect();
    old.sort();
    println!("{:?} {:?}", names, old);

    let mut tree = BTreeMap::new();
    for (i, w) in ["delta", "alpha", "echo", "bravo", "charlie"].iter().enumerate() {
        tree.insert(*w, i);
    }
    println!("{:?}", tree);
    for (k, v) in tree.range("b".."d") {
        print!("{}={} ", k, v);
    }
    println!("| {:?} {}", tree.range("c"..).map(|(k, _)| k.len()).collect::<Vec<_>>(), tree.range("b"..="charlie").count());
    let mut squares = BTreeMap::new();
    for n in [5, 1, 9, 3, 7] {
        squares.insert(n, n * n);
    }
    let middle: Vec<_> = squares.range(3..=7).map(|(k, v)| k + v).collect();
    let below: Vec<_> = squares.range(..5).collect();
    println!("{:?} {:?} {:?}", middle, below, squares.iter().last());
    let marks: BTreeSet<i32> = [40, 10, 30, 20].into_iter().collect();
    println!("{:?} {:?}", marks.range(15..=30).collect::<Vec<_>>(), marks.clone());

    let a: HashSet<i32> = [1, 2, 3, 4].into_iter().collect();
    let b: HashSet<i32> = [3, 4, 5].into_iter().collect();
    let mut union: Vec<_> = a.union(&b).cloned().collect();
    union.sort();
    let mut both: Vec<_> = a.intersection(&b).copied().collect();
    both.sort();
    let mut only_a: Vec<_> = a.difference(&b).collect();
    only_a.sort();
    println!("{:?} {:?} {:?} {}", union, both, only_a, a.is_subset(&b));

    let words: Vec<_> = "x y z".split(' ').collect();
    let halves: Vec<_> = vec![1.5, 2.5].into_iter().map(|x| x / 2.0).collect();
    let prices: HashMap<_, _> = vec![("tea", 2.5)].into_iter().collect();
    let mut later: Vec<_> = Vec::new();
    later.push("pushed");
    println!("{:?} {:?} {:?} {:?}", words, halves, prices, later);

    let mut dq: VecDeque<i32> = VecDeque::new();
    dq.push_back(1);
    dq.push_back(2);
    dq.push_front(0);
    dq.push_front(-1);
    println!("{:?} {:?} {:?} {}", dq.pop_front(), dq.pop_back(), dq, dq.len());
    while let Some(x) = dq.pop_front() {
        print!("{} ", x);
    }
    println!("{}", dq.is_empty());
}
