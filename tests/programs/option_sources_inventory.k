// An inventory lookup: options come from vector and slice indexing, map
// lookups, text and iterators, and are unwrapped with defaults.
use std::collections::HashMap;

#[derive(Clone)]
struct Item {
    name: String,
    qty: i32,
    price: f64,
}

fn first_word(line: &str) -> Option<String> {
    let c = line.chars().next()?;
    if c.is_alphabetic() { Some(line.split_whitespace().next().unwrap().to_string()) } else { None }
}

fn first_even(v: &[i32]) -> Option<&i32> {
    v.iter().find(|x| *x % 2 == 0)
}

fn price_of(items: &[Item], i: usize) -> f64 {
    items.get(i).map(|it| it.price).unwrap_or(0.0)
}

fn main() {
    let items = vec![
        Item { name: "bolt".to_string(), qty: 120, price: 0.25 },
        Item { name: "nut".to_string(), qty: 80, price: 0.1 },
    ];
    let qtys: Vec<i32> = items.iter().map(|it| it.qty).collect();
    println!("{} {}", qtys.get(1).copied().unwrap_or(0), qtys.get(7).copied().unwrap_or(0));
    println!("{} {}", *qtys.get(0).unwrap_or(&-1), *qtys.get(2).unwrap_or(&-1));
    println!("{}", qtys.get(9).cloned().unwrap_or(-2));
    println!("{} {}", first_even(&[3, 8, 5]).copied().unwrap_or(-1), first_even(&[1]).copied().unwrap_or(-1));
    println!("{} {}", price_of(&items, 0), price_of(&items, 5));
    if let Some(it) = items.get(1) {
        println!("{} {}", it.name, it.qty);
    }
    let mut copy = items.get(0).cloned().unwrap();
    copy.qty = 1;
    println!("{} {}", copy.qty, items[0].qty);
    let arr = [5, 6, 7];
    println!("{}", arr.get(2).map(|x| x * 10).unwrap_or(0));

    let mut stock: HashMap<String, i32> = HashMap::new();
    for it in &items {
        stock.insert(it.name.clone(), it.qty);
    }
    println!("{} {}", stock.get("bolt").copied().unwrap_or(0), stock.get("gear").copied().unwrap_or(0));
    let total = ["bolt", "gear", "nut"].iter().map(|n| stock.get(*n).copied().unwrap_or(0)).sum::<i32>();
    println!("total {}", total);

    let line = "sku:1042";
    if let Some((key, value)) = line.split_once(':') {
        println!("{} = {}", key, value);
    }
    println!("{}", "no-colon".split_once(':').is_none());
    println!("{} {}", line.strip_prefix("sku:").unwrap_or("?"), line.strip_prefix("id:").unwrap_or("?"));
    println!("{}", "file.txt".strip_suffix(".txt").unwrap_or("?"));
    println!("{} {}", line.chars().nth(2).unwrap(), line.chars().nth(20).is_none());
    println!("{}", qtys.iter().next().unwrap());
    println!("{}", qtys.iter().filter(|q| **q < 100).next().unwrap_or(&0));
    println!("{:?} {}", first_word("crate of bolts").unwrap(), first_word("42 crates").is_none());
    println!("{}", first_word("").is_none());
    let offsets: Vec<usize> = "añb".char_indices().map(|(i, _)| i).collect();
    println!("{:?}", offsets);
    for (i, c) in "xy".char_indices() {
        println!("{} {}", i, c);
    }
}
