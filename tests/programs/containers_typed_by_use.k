// Containers made empty take their element types from the function they
// are first handed to, and standard types may be written with their paths.
use std::collections::HashMap;

struct Inventory {
    stock: std::collections::HashMap<String, u32>,
    log: std::vec::Vec<std::string::String>,
}

impl Inventory {
    fn new() -> Self {
        Inventory { stock: HashMap::new(), log: Vec::new() }
    }
    fn add(&mut self, item: &str, n: u32) {
        *self.stock.entry(item.to_string()).or_insert(0) += n;
        self.log.push(format!("+{} {}", n, item));
    }
    fn names_into(&self, out: &mut Vec<String>) {
        for k in self.stock.keys() {
            out.push(k.clone());
        }
        out.sort();
    }
}

fn squares(out: &mut Vec<i64>, n: i64) {
    for i in 1..=n {
        out.push(i * i);
    }
}

fn tally(words: &[&str], counts: &mut HashMap<String, usize>) {
    for w in words {
        *counts.entry(w.to_string()).or_insert(0) += 1;
    }
}

fn halves(xs: &mut Vec<f64>) {
    xs.push(0.5);
    xs.push(1.25);
}

fn main() {
    let mut sq = Vec::new();
    squares(&mut sq, 5);
    println!("squares: {:?}, total {}", sq, sq.iter().sum::<i64>());

    let mut counts = HashMap::new();
    tally(&["a", "b", "a", "c", "a"], &mut counts);
    let mut keys: Vec<_> = counts.keys().cloned().collect();
    keys.sort();
    for k in &keys {
        println!("{} -> {}", k, counts[k]);
    }

    let mut fs = Vec::new();
    halves(&mut fs);
    println!("floats: {:?}", fs);

    let mut inv = Inventory::new();
    inv.add("bolt", 3);
    inv.add("nut", 2);
    inv.add("bolt", 4);
    let mut names = Vec::new();
    inv.names_into(&mut names);
    println!("names: {:?}", names);
    println!("bolts: {}, log: {:?}", inv.stock["bolt"], inv.log);

    let mut m: std::collections::HashMap<String, i64> = std::collections::HashMap::new();
    m.insert("x".to_string(), 7);
    println!("{:?}", m.get("x"));
}
