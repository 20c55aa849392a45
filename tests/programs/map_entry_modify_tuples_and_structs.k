use std::collections::HashMap;
#[derive(Debug)]
struct Stat { n: u32, sum: f64 }
fn main() {
    let mut m: HashMap<String, Stat> = HashMap::new();
    let data = vec![("a", 1.0), ("b", 2.0), ("a", 3.0)];
    for (k, x) in data {
        m.entry(k.to_string()).and_modify(|s| { s.n += 1; s.sum += x; }).or_insert(Stat { n: 1, sum: x });
    }
    let mut ks: Vec<_> = m.keys().collect();
    ks.sort();
    for k in ks { println!("{} {:?}", k, m[k]); }
    let mut pairs: HashMap<u8, (i32, String)> = HashMap::new();
    pairs.insert(1, (1, "one".to_string()));
    pairs.entry(1).and_modify(|p| { p.0 += 41; p.1.push('!'); }).or_insert((0, String::new()));
    pairs.entry(2).and_modify(|p| p.0 = -1).or_insert((2, "two".to_string()));
    println!("{:?} {:?}", pairs[&1], pairs[&2]);
    let mut w: HashMap<i32, Vec<i32>> = HashMap::new();
    w.entry(1).or_insert_with(Vec::new).push(3);
    w.entry(1).and_modify(|v| v.push(4)).or_default();
    println!("{:?}", w[&1]);
}
