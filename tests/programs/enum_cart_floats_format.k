enum Item {
    Book { title: str, price: f64 },
    Gadget(str, f64, i64),
    Gift,
}

fn price(item: &Item) -> f64 {
    match item {
        Item::Book { price, .. } => *price,
        Item::Gadget(_, p, qty) => *p * (*qty as f64),
        Item::Gift => 0.0,
    }
}

fn label(item: &Item) -> str {
    match item {
        Item::Book { title, .. } => format!("book '{}'", title),
        Item::Gadget(name, _, qty) => format!("{} x{}", name, qty),
        Item::Gift => "a gift",
    }
}

fn main() -> i64 {
    let cart = [
        Item::Book { title: "Kivo in Action", price: 39.5 },
        Item::Gadget("cable", 4.25, 4),
        Item::Gift,
    ];
    let mut total = 0.0;
    let mut count = 0;
    for item in cart {
        let p = price(&item);
        println!("{}: {}", label(&item), p);
        total = total + p;
        count += 1;
    }
    println!("{} items, total {}", count, total);
    let expensive = total > 50.0;
    println!("expensive: {}", expensive);
    (total * 100.0) as i64 % 256
}
