// Searching vectors of structs, tuples and vectors by what they hold, and
// grouping with a fold whose closure declares its accumulator.
use std::collections::HashMap;

#[derive(Debug, Clone, PartialEq)]
struct Item {
    name: String,
    qty: i64,
    price: f64,
}

fn main() {
    let mut items = vec![
        Item { name: "bolt".to_string(), qty: 5, price: 0.1 },
        Item { name: "nut".to_string(), qty: 0, price: 0.05 },
    ];
    let gear = Item { name: "gear".to_string(), qty: 2, price: 3.5 };
    println!("{}", items.contains(&gear));
    items.insert(1, gear.clone());
    println!("{} {}", items.contains(&gear), items.contains(&Item { name: "gear".to_string(), qty: 3, price: 3.5 }));

    let events: Vec<(i64, String)> = vec![(3, "c".into()), (1, "a".into()), (2, "b".into()), (1, "z".into())];
    println!("{} {}", events.contains(&(1, "z".to_string())), events.contains(&(2, "z".to_string())));
    let rows = vec![vec![1, 2], vec![3]];
    println!("{} {}", rows.contains(&vec![3]), rows.contains(&vec![2, 1]));
    let words = vec!["alpha".to_string(), "beta".to_string()];
    println!("{}", words.contains(&"beta".to_string()));

    let grouped = events.iter().fold(HashMap::new(), |mut m: HashMap<i64, Vec<String>>, (k, v)| {
        m.entry(*k).or_default().push(v.clone());
        m
    });
    let mut keys: Vec<_> = grouped.keys().collect();
    keys.sort();
    for k in keys {
        println!("{} -> {:?}", k, grouped[k]);
    }
    let totals = items.iter().fold(HashMap::new(), |mut m: HashMap<String, f64>, it| {
        *m.entry(it.name.clone()).or_insert(0.0) += it.qty as f64 * it.price;
        m
    });
    println!("{:.2} {:.2}", totals["gear"], totals["bolt"]);
}
