// Readings adjusted in place: methods of the numbers an `iter_mut()` hands
// out, and chains over `iter_mut()` that write through each element.
use std::collections::HashMap;
use std::collections::BTreeMap;

fn main() {
    let mut readings = vec![1.4, 2.6, -3.5];
    for r in readings.iter_mut() { *r = r.round(); }
    println!("rounded {:?}", readings);
    for (i, r) in readings.iter_mut().enumerate() { *r = r.abs() + i as f64; }
    println!("shifted {:?}", readings);
    readings.iter_mut().for_each(|r| *r = r.sqrt().floor());
    println!("roots {:?}", readings);

    let mut prices: HashMap<&str, f64> = HashMap::new();
    prices.insert("tea", 2.25);
    prices.insert("cake", 3.75);
    for p in prices.values_mut() { *p = p.powi(2); }
    for (_, p) in prices.iter_mut() { *p = p.floor(); }
    let mut sorted: Vec<_> = prices.into_iter().collect();
    sorted.sort_by(|a, b| a.0.cmp(b.0));
    println!("prices {:?}", sorted);

    let mut stock: BTreeMap<&str, i64> = BTreeMap::new();
    stock.insert("nails", -40);
    stock.insert("bolts", 12);
    for (_, n) in &mut stock { *n = n.abs().pow(2) / 4; }
    println!("stock {:?}", stock);

    let mut counts = vec![1i64, 2, 3, 4];
    let bonus = vec![10i64, 20, 30, 40];
    counts.iter_mut().zip(bonus.iter()).for_each(|(c, b)| *c += b);
    counts.iter_mut().enumerate().for_each(|(i, c)| *c *= i as i64);
    counts.iter_mut().filter(|c| **c > 30).for_each(|c| *c = 0);
    counts.iter_mut().rev().take(2).for_each(|c| *c += 1);
    println!("counts {:?}", counts);
    let doubled: Vec<i64> = counts.iter_mut().map(|c| { *c *= 2; *c }).collect();
    println!("doubled {:?} now {:?}", doubled, counts);
    if let Some(top) = counts.iter_mut().max() { *top = -1; }
    for (c, b) in counts.iter_mut().zip(bonus.iter()).skip(2) { *c = *b; }
    println!("counts {:?}", counts);

    let mut flags = [true, false, true];
    flags.iter_mut().for_each(|f| *f = !*f);
    let mut letters = vec!['k', 'i', 'v'];
    letters.iter_mut().for_each(|c| *c = c.to_ascii_uppercase());
    println!("{:?} {}", flags, letters.iter().collect::<String>());
}
