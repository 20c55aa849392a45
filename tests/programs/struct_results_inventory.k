// An inventory pass as a user would write it: records built by a function
// in a loop, restocked through &mut, holding an array of prices, folded
// into a summary that a function returns each round (`summary =
// add(summary, item)`). Nothing here takes memory per round but the price
// arrays.
struct Item { id: i64, stock: i64, prices: [i64; 3] }
struct Summary { count: i64, total_stock: i64, best_price: i64, best_id: i64 }

fn new_item(id: i64) -> Item {
    Item { id: id, stock: id % 5, prices: [id * 3 % 7 + 1, id * 5 % 11 + 1, id % 4 + 2] }
}

fn cheapest(item: Item) -> i64 {
    let mut best = item.prices[0];
    for k in 1..3 {
        if item.prices[k] < best { best = item.prices[k]; }
    }
    best
}

fn restock(item: &mut Item, amount: i64) {
    item.stock = item.stock + amount;
}

fn add(s: Summary, item: Item) -> Summary {
    let c = cheapest(item);
    let mut best = s.best_price;
    let mut best_id = s.best_id;
    if s.count == 0 || c < best {
        best = c;
        best_id = item.id;
    }
    Summary { count: s.count + 1, total_stock: s.total_stock + item.stock, best_price: best, best_id: best_id }
}

fn empty() -> Summary {
    Summary { count: 0, total_stock: 0, best_price: 0, best_id: -1 }
}

fn main() -> i64 {
    let mut summary = empty();
    let mut first = empty();
    for id in 0..200000 {
        let mut item = new_item(id);
        if item.stock == 0 { restock(&mut item, 10); }
        summary = add(summary, item);
        if id == 9 { first = add(summary, new_item(0)); }
    }
    println(summary.count);
    println(summary.total_stock);
    println(summary.best_price);
    println(summary.best_id);
    println(first.count);
    0
}
