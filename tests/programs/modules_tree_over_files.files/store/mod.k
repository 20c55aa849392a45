pub mod item;

use item::Item;

pub fn run() -> i64 {
    3
}

pub fn total(items: &Vec<Item>) -> i64 {
    let mut sum = 0;
    for it in items.iter() {
        sum += it.count;
    }
    sum
}
