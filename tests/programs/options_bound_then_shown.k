// Options a search or a removal gives, kept in a variable and shown later,
// print as Rust prints them, Some(..) or None; maps first filled inside a
// closure show their keys as what they are.
use std::collections::{BTreeMap, HashMap, VecDeque};

#[derive(Debug, Clone)]
struct Task {
    name: String,
    cost: i64,
}

fn main() {
    let mut stack = vec![1, 2, 3];
    let top = stack.pop();
    println!("popped {:?}, left {:?}", top, stack);
    let mut next = stack.pop();
    println!("{:?}", next);
    next = stack.pop();
    println!("{:?} {}", next, next.is_some());
    let empty = stack.pop();
    println!("{:?} {}", empty, empty.is_none());
    stack.pop();
    let typed: Option<i64> = stack.pop();
    println!("{:?}", typed);

    let mut names = vec![String::from("ada"), String::from("bob")];
    let last_name = names.pop();
    println!("{:?} {}", last_name, last_name.clone().unwrap_or_default().len());
    let mut prices = vec![1.5, 2.25];
    let price = prices.pop();
    println!("{:?} {:?}", price, prices.pop().map(|p| p * 2.0));
    let mut tasks = vec![Task { name: "build".to_string(), cost: 3 }];
    let task = tasks.pop();
    println!("{:?}", task);
    if let Some(t) = task {
        println!("{} costs {}", t.name, t.cost);
    }

    let xs = vec![4, 9, 2];
    let (first, last, at, miss) = (xs.first(), xs.last(), xs.get(1), xs.get(7));
    println!("{:?} {:?} {:?} {:?}", first, last, at, miss);
    let biggest = xs.iter().max();
    let found = xs.iter().find(|&&x| x > 5);
    let place = xs.iter().position(|&x| x == 2);
    let nowhere = xs.iter().position(|&x| x == 100);
    println!("{:?} {:?} {:?} {:?}", biggest, found, place, nowhere);
    let initial = "kivo".chars().next();
    let none_char = "".chars().next();
    println!("{:?} {:?}", initial, none_char);
    let mut ages = HashMap::new();
    ages.insert("ada", 36);
    let hit = ages.get("ada");
    let gone = ages.get("zed");
    println!("{:?} {:?}", hit, gone);
    let mut queue: VecDeque<i64> = VecDeque::new();
    queue.push_back(7);
    let front = queue.pop_front();
    let after = queue.pop_back();
    println!("{:?} {:?}", front, after);

    let mut letters = HashMap::new();
    "hello".chars().for_each(|c| *letters.entry(c).or_insert(0) += 1);
    let mut counted: Vec<_> = letters.iter().collect();
    counted.sort();
    println!("{:?}", counted);
    let mut sorted = BTreeMap::new();
    "banana".chars().for_each(|c| {
        *sorted.entry(c).or_insert(0) += 1;
    });
    println!("{:?}", sorted);
    let mut words = BTreeMap::new();
    ["to", "be", "to"].iter().for_each(|w| *words.entry(w.to_string()).or_insert(0) += 1);
    println!("{:?}", words);
    let mut tagged = Vec::new();
    xs.iter().for_each(|x| tagged.push(format!("#{}", x)));
    println!("{:?}", tagged);
}
