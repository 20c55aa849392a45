// A well-typed program passes the type check: integer types of every width
// take their literals, a map is indexed by its key, traits with defaults.
use std::collections::HashMap;

#[derive(Debug, Clone, PartialEq)]
enum Category { Tool, Food, Toy }

#[derive(Debug, Clone)]
struct Item { name: String, qty: u32, price: f32, cat: Category }

trait Priced {
    fn total(&self) -> f64;
    fn label(&self) -> String { format!("{:.2}", self.total()) }
}

impl Priced for Item {
    fn total(&self) -> f64 { self.qty as f64 * self.price as f64 }
}

fn most_expensive<T: Priced>(items: &[T]) -> Option<usize> {
    let mut best: Option<usize> = None;
    for (i, it) in items.iter().enumerate() {
        match best {
            None => best = Some(i),
            Some(b) => if it.total() > items[b].total() { best = Some(i); }
        }
    }
    best
}

fn main() {
    let items = vec![
        Item { name: "hammer".to_string(), qty: 3, price: 12.5, cat: Category::Tool },
        Item { name: "apple".to_string(), qty: 40, price: 0.25, cat: Category::Food },
        Item { name: "kite".to_string(), qty: 2, price: 30.0, cat: Category::Toy },
        Item { name: "saw".to_string(), qty: 1, price: 22.0, cat: Category::Tool },
    ];
    let mut per_cat: HashMap<String, u32> = HashMap::new();
    for it in &items {
        *per_cat.entry(format!("{:?}", it.cat)).or_insert(0) += it.qty;
    }
    let mut keys: Vec<&String> = per_cat.keys().collect();
    keys.sort();
    for k in keys { println!("{} {}", k, per_cat[k]); }
    let tools: Vec<&Item> = items.iter().filter(|i| i.cat == Category::Tool).collect();
    println!("{} tools", tools.len());
    let sum: f64 = items.iter().map(|i| i.total()).sum();
    println!("{:.2}", sum);
    if let Some(i) = most_expensive(&items) { println!("{} {}", items[i].name, items[i].label()); }
    let small: i8 = -5;
    let mid: i16 = 300;
    let big: i64 = 1 << 40;
    let idx: isize = -2;
    let un: u64 = 7;
    let sz: usize = items.len();
    println!("{} {} {} {} {} {}", small, mid, big, idx, un, sz);
    let names: Vec<String> = items.iter().map(|i| i.name.to_uppercase()).collect();
    println!("{}", names.join(","));
}
