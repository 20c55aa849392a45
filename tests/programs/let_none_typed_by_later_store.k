// `let x = None;` takes its payload from what is stored in it later, and
// reads before that store (in a loop, a match on it) know it too.
#[derive(Debug, Clone)]
struct Item { name: String, price: f64 }

fn cheapest(items: &[Item]) -> Option<&Item> {
    let mut best = None;
    for it in items {
        match best {
            None => best = Some(it),
            Some(b) if it.price < b.price => best = Some(it),
            _ => {}
        }
    }
    best
}

fn main() {
    let words = vec!["pear", "fig", "banana", "kiwi"];
    let mut longest = None;
    for w in &words {
        if let Some(l) = longest {
            if w.len() > String::from(l).len() { longest = Some(*w); }
        } else {
            longest = Some(*w);
        }
    }
    println!("{:?}", longest);
    let mut prev = None;
    for x in [1.5, 2.25, 4.0] {
        if let Some(p) = prev { println!("{} -> {} (+{})", p, x, x - p); }
        prev = Some(x);
    }
    println!("{:?}", prev);
    let mut name = None;
    if words.len() > 2 { name = Some(format!("{}-{}", words[0], words[1])); }
    match &name { Some(n) => println!("name {}", n), None => println!("none") }
    let items = vec![Item { name: "a".into(), price: 3.5 }, Item { name: "b".into(), price: 1.25 }];
    println!("{:?}", cheapest(&items).map(|i| i.name.clone()));
    let mut found = None;
    'outer: for (r, row) in [[1, 2], [3, 40]].iter().enumerate() {
        for (c, &v) in row.iter().enumerate() {
            if v > 10 { found = Some((r, c, v)); break 'outer; }
        }
    }
    println!("{:?}", found);
    let mut never = None;
    if words.is_empty() { never = Some(2.5); }
    println!("{:?} {}", never, never.unwrap_or(0.5));
    let counter = |xs: &[i32]| {
        let mut last = None;
        for &x in xs { last = Some(x * 2); }
        last
    };
    println!("{:?}", counter(&[3, 4]));
}
