// An array field is checked inside a loop like any other array.
struct Bag {
    items: [i64; 4],
    count: i64,
}

fn main() -> i64 {
    let bag = Bag { items: [5, 6, 7, 8], count: 5 };
    let mut total = 0;
    for i in 0..bag.count {
        total = total + bag.items[i];
        println(total);
    }
    total
}
