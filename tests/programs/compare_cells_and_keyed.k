// `==` and ordering of options (also borrowed), and of maps and sets, which
// are equal by their entries whatever order they were inserted in.
use std::collections::{BTreeMap, BTreeSet, HashMap, HashSet};

fn main() {
    let cells = vec![Some(2), None, Some(7)];
    println!("{} {} {}", cells.contains(&Some(7)), cells.contains(&Some(8)), cells.contains(&None));
    let names = vec![Some("a".to_string()), None];
    println!("{}", names.contains(&Some("a".to_string())));
    let o = Some(3);
    let r = &o;
    println!("{} {} {} {}", r == &Some(3), r != &Some(4), &Some(3) > &None, r < &Some(4));
    let big: Option<u64> = Some(u64::MAX);
    println!("{} {}", &big > &Some(1), big == Some(u64::MAX));

    let mut a = HashSet::new();
    let mut b = HashSet::new();
    for i in 0..20u8 { a.insert(i * 13); }
    for i in (0..20u8).rev() { b.insert(i * 13); }
    println!("{}", a == b);
    b.insert(255);
    println!("{} {}", a == b, a != b);
    let mut m1 = HashMap::new();
    let mut m2 = HashMap::new();
    for w in ["one", "two", "three"] { m1.insert(w.to_string(), w.len()); }
    for w in ["three", "one", "two"] { m2.insert(w.to_string(), w.len()); }
    println!("{}", m1 == m2);
    m2.insert("two".to_string(), 9);
    println!("{}", m1 == m2);
    let mut n1: HashMap<i8, Vec<i8>> = HashMap::new();
    let mut n2: HashMap<i8, Vec<i8>> = HashMap::new();
    n1.insert(i8::MIN, vec![1, 2]);
    n1.insert(0, vec![]);
    n2.insert(0, vec![]);
    n2.insert(i8::MIN, vec![1, 2]);
    println!("{}", n1 == n2);
    n2.get_mut(&i8::MIN).unwrap().push(3);
    println!("{}", n1 == n2);
    let s1: BTreeSet<i64> = [3, 1, 2].into_iter().collect();
    let s2: BTreeSet<i64> = [1, 2, 3].into_iter().collect();
    println!("{}", s1 == s2);

    // Inner sorted maps and sets made by `or_default` walk their keys in order.
    let mut groups: BTreeMap<String, BTreeSet<i32>> = BTreeMap::new();
    for (k, v) in [("z", 3), ("a", 9), ("m", 1), ("a", 2)] { groups.entry(k.to_string()).or_default().insert(v); }
    for (k, v) in &groups { println!("{} {:?}", k, v); }
    let mut by: HashMap<i32, BTreeMap<i32, char>> = HashMap::new();
    for (v, c) in [(5, 'e'), (2, 'b'), (9, 'i')] { by.entry(1).or_default().insert(v, c); }
    println!("{:?}", by[&1]);

    let mut seen = Vec::new();
    let mut j = 0;
    seen.push((3, 10));
    seen.push((4, 11));
    while j < seen.len() {
        if seen[j] == (4, 11) { println!("found at {}", j); }
        j += 1;
    }
}
