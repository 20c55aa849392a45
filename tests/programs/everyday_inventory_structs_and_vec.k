#[derive(Debug, Clone)]
struct Item {
    name: String,
    qty: u32,
    price: f64,
}

struct Inventory {
    items: Vec<Item>,
}

impl Inventory {
    fn new() -> Self {
        Inventory { items: Vec::new() }
    }
    fn add(&mut self, name: &str, qty: u32, price: f64) {
        self.items.push(Item { name: name.to_string(), qty, price });
    }
    fn total_value(&self) -> f64 {
        self.items.iter().map(|i| i.qty as f64 * i.price).sum()
    }
    fn find(&self, name: &str) -> Option<&Item> {
        self.items.iter().find(|i| i.name == name)
    }
    fn restock(&mut self, name: &str, amount: u32) -> bool {
        for item in self.items.iter_mut() {
            if item.name == name {
                item.qty += amount;
                return true;
            }
        }
        false
    }
}

fn main() {
    let mut inv = Inventory::new();
    inv.add("apple", 10, 0.5);
    inv.add("pear", 4, 0.75);
    inv.add("melon", 2, 3.2);
    println!("total: {:.2}", inv.total_value());
    if let Some(it) = inv.find("pear") {
        println!("found {} x{} at {:.2}", it.name, it.qty, it.price);
    }
    match inv.find("kiwi") {
        Some(_) => println!("kiwi?"),
        None => println!("no kiwi"),
    }
    println!("restock pear: {}", inv.restock("pear", 6));
    println!("restock fig: {}", inv.restock("fig", 1));
    for item in &inv.items {
        println!("{:<8}|{:>4}|{:>8.2}", item.name, item.qty, item.price * item.qty as f64);
    }
    let mut sorted = inv.items.clone();
    sorted.sort_by(|a, b| b.price.partial_cmp(&a.price).unwrap());
    let names: Vec<String> = sorted.iter().map(|i| i.name.clone()).collect();
    println!("{}", names.join(", "));
    let cheap = inv.items.iter().filter(|i| i.price < 1.0).count();
    println!("cheap: {}", cheap);
    println!("{:?}", inv.items[0]);
}
