// The ends of sorted maps and sets: peeked at, then taken off one by one.
use std::collections::{BTreeMap, BTreeSet};

fn main() {
    let mut scores: BTreeMap<String, i64> = BTreeMap::new();
    println!("{:?}", scores.first_key_value());
    for (name, score) in [("mia", 7), ("al", 3), ("zed", 9), ("bo", 5)] {
        scores.insert(name.to_string(), score);
    }
    println!("{:?} {:?}", scores.first_key_value(), scores.last_key_value());
    if let Some((name, score)) = scores.last_key_value() {
        println!("last: {} with {}", name, score);
    }
    println!("{:?}", scores.pop_first());
    println!("{:?} {} left", scores.pop_last(), scores.len());

    let mut by_points: BTreeMap<i64, Vec<&str>> = BTreeMap::new();
    for (name, points) in [("ann", 30), ("ben", 10), ("cy", 30), ("dee", 20)] {
        by_points.entry(points).or_default().push(name);
    }
    while let Some((points, names)) = by_points.pop_last() {
        println!("{} {:?}", points, names);
    }

    let mut pending: BTreeSet<i64> = [40, 10, 30].into_iter().collect();
    println!("{:?} {:?}", pending.first(), pending.last());
    pending.insert(5);
    while let Some(next) = pending.pop_first() {
        print!("{} ", next);
    }
    println!("{:?}", pending.last());
}
