// Indexing a map with a key it lacks stops the program; it must not read 0.
use std::collections::HashMap;

fn main() {
    let mut stock: HashMap<&str, i32> = HashMap::new();
    stock.insert("apple", 3);
    println!("apple {}", stock["apple"]);
    println!("pear {}", stock["pear"]);
}
