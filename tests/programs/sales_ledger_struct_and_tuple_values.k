// Map values that are structs or tuples, changed where they live: through
// `entry(..)`, `get_mut`, `iter_mut` and `*r = ..` of a borrowed tuple or
// array.
use std::collections::{BTreeMap, HashMap};

#[derive(Debug, Default, Clone)]
struct Stats {
    count: i64,
    total: i64,
}

fn swap_halves(t: &mut (i64, i64)) {
    *t = (t.1, t.0);
}

fn main() {
    let sales = vec![("north", 10), ("south", 4), ("north", 7), ("east", 1), ("south", 6)];
    let mut stats: BTreeMap<&str, Stats> = BTreeMap::new();
    for (region, amount) in sales.iter() {
        let s = stats.entry(region).or_insert_with(Stats::default);
        s.count += 1;
        s.total += amount;
    }
    println!("{:?}", stats);
    let mut by_default: HashMap<&str, Stats> = HashMap::new();
    let mut by_value: HashMap<&str, Stats> = HashMap::new();
    for &(region, amount) in &sales {
        let s = by_default.entry(region).or_default();
        s.count += 1;
        s.total += amount;
        let t = by_value.entry(region).or_insert(Stats { count: 0, total: 100 });
        t.total -= amount;
    }
    let mut regions: Vec<_> = by_default.keys().copied().collect();
    regions.sort();
    for r in regions {
        println!("{} {:?} {}", r, by_default[r], by_value[r].total);
    }

    let mut pairs: BTreeMap<&str, (i64, String)> = BTreeMap::new();
    for k in ["x", "y", "x"] {
        let e = pairs.entry(k).or_default();
        e.0 += 1;
        e.1.push_str(k);
    }
    println!("{:?}", pairs);

    let mut inventory: HashMap<String, (i64, f64)> = HashMap::new();
    for (i, name) in ["apple", "pear", "plum"].iter().enumerate() {
        inventory.insert(name.to_string(), (i as i64 * 2, 0.25 * (i + 1) as f64));
    }
    if let Some(item) = inventory.get_mut("pear") {
        item.0 -= 1;
    }
    for (_, item) in inventory.iter_mut() {
        item.1 *= 2.0;
    }
    inventory.retain(|_, item| item.0 > 0);
    let mut names: Vec<&String> = inventory.keys().collect();
    names.sort();
    for n in names {
        let (count, price) = inventory[n];
        println!("{} {} {:.2}", n, count, count as f64 * price);
    }

    let mut points = vec![(1, 1), (2, 2), (3, 3)];
    if let Some(p) = points.get_mut(1) {
        p.1 = 99;
    }
    for p in points.iter_mut() {
        p.0 += 100;
    }
    swap_halves(&mut points[2]);
    let first = &mut points[0];
    *first = (0, 0);
    println!("{:?}", points);
    let mut pair = (5, 6);
    let r = &mut pair;
    *r = (r.1, r.0);
    let mut cells = [1, 2, 3];
    let c = &mut cells;
    *c = [c[2], c[1], c[0]];
    println!("{:?} {:?}", pair, cells);
    let mut grid: BTreeMap<i64, [i64; 2]> = BTreeMap::new();
    grid.entry(1).or_insert([0, 0])[1] += 4;
    if let Some(a) = grid.get_mut(&1) {
        a[0] = 9;
    }
    println!("{:?}", grid);
}
