// Sorted maps and sets order u64 and usize keys as unsigned numbers: a key
// above i64::MAX comes after the small ones.
use std::collections::{BTreeMap, BTreeSet};

fn main() {
    let big: u64 = 1 << 63;
    let keys: Vec<u64> = vec![big + 5, 3, u64::MAX, 9];

    let mut declared: BTreeMap<u64, usize> = BTreeMap::new();
    let mut learnt = BTreeMap::new();
    for (i, k) in keys.iter().enumerate() {
        declared.insert(*k, i);
        learnt.insert(*k, i);
    }
    println!("{:?}", declared);
    println!("{:?}", learnt.keys().collect::<Vec<_>>());
    println!("{:?} {:?}", declared.first_key_value(), declared.last_key_value());
    println!("{:?}", declared.get(&u64::MAX));

    let set: BTreeSet<u64> = keys.iter().cloned().collect();
    println!("{:?}", set);
    println!("{:?}", set.range(4..).next());

    let mut sizes: BTreeSet<usize> = BTreeSet::new();
    sizes.insert(usize::MAX);
    sizes.insert(0);
    println!("{:?} {}", sizes, sizes.contains(&usize::MAX));
}
