// A store in nested modules with `pub use` re-exports and `pub(crate)`
// fields, Option chains with `?`, functions declared `-> !` ending a
// branch of a float match, and `process::exit` from a nested module after
// output, which sets the status in every mode.
mod inventory {
    pub mod item {
        #[derive(Debug, Clone)]
        pub struct Item {
            pub name: String,
            pub qty: u32,
            pub(crate) price_cents: u64,
        }

        impl Item {
            pub fn new(name: &str, qty: u32, price_cents: u64) -> Self {
                Item { name: name.to_string(), qty, price_cents }
            }
        }
    }

    pub mod store {
        use super::item::Item;
        use std::collections::HashMap;

        pub struct Store {
            items: HashMap<String, Item>,
            pub(crate) order: Vec<String>,
        }

        impl Store {
            pub fn new() -> Self {
                Store { items: HashMap::new(), order: Vec::new() }
            }
            pub fn add(&mut self, it: Item) {
                self.order.push(it.name.clone());
                self.items.insert(it.name.clone(), it);
            }
            pub fn get(&self, name: &str) -> Option<&Item> {
                self.items.get(name)
            }
            pub fn price_of(&self, name: &str, n: u32) -> Option<u64> {
                let it = self.get(name)?;
                if n > it.qty {
                    return None;
                }
                Some(it.price_cents.checked_mul(n as u64)?)
            }
            pub fn first_letter_of_cheapest(&self) -> Option<char> {
                let name = self.order.iter().min_by_key(|n| self.items[*n].price_cents)?;
                name.chars().next()
            }
            pub fn total(&self) -> u64 {
                self.order.iter().map(|n| self.items[n].price_cents * self.items[n].qty as u64).sum()
            }
        }
    }

    pub use self::item::Item;
    pub use self::store::Store;

    pub fn describe(s: &Store) -> String {
        let mut out = String::new();
        for n in &s.order {
            let it = s.get(n).unwrap();
            out.push_str(&format!("{}x{}@{} ", it.name, it.qty, it.price_cents));
        }
        out.trim_end().to_string()
    }
}

mod report {
    use crate::inventory::{self, Store};

    pub fn show(s: &Store) {
        println!("[{}]", inventory::describe(s));
        println!("total = {}.{:02}", s.total() / 100, s.total() % 100);
    }

    pub fn average_price(s: &Store) -> f64 {
        let n = s.order.len();
        let avg: f64 = match n {
            0 => super::give_up("no items"),
            _ => s.total() as f64 / n as f64,
        };
        let per_item = if avg > 0.0 { avg / 100.0 } else { panic!("free items") };
        per_item
    }

    pub fn fail(code: i32) -> ! {
        println!("stopping with {}", code);
        std::process::exit(code)
    }
}

use inventory::{Item, Store};

fn give_up(why: &str) -> ! {
    panic!("giving up: {}", why)
}

fn main() {
    let mut s = Store::new();
    s.add(Item::new("pen", 10, 150));
    s.add(Item::new("book", 2, 1299));
    s.add(Item::new("mug", 0, 800));
    report::show(&s);
    println!("{:?}", s.price_of("pen", 3));
    println!("{:?}", s.price_of("pen", 30));
    println!("{:?}", s.price_of("cup", 1));
    println!("{:?}", s.first_letter_of_cheapest());
    let empty = Store::new();
    println!("{:?}", empty.first_letter_of_cheapest());
    let worth: Vec<u64> = ["pen", "cup", "book"].iter().map(|n| s.price_of(n, 1).unwrap_or_default()).collect();
    println!("{:?}", worth);
    let names: Vec<&str> = s.order.iter().map(|x| x.as_str()).collect();
    assert_eq!(names.len(), 3, "three items");
    assert!(s.get("book").is_some(), "book missing");
    let it = s.get("mug").cloned().unwrap_or_else(|| Item::new("none", 0, 0));
    println!("{:?}", it);
    println!("average {:.3}", report::average_price(&s));
    if s.total() > 1000 {
        report::fail(4);
    }
    println!("not printed");
}
