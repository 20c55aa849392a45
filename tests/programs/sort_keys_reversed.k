// `std::cmp::Reverse` in sort and choice keys: alone, inside a tuple key,
// around numbers and text.
use std::cmp::Reverse;

#[derive(Debug, Clone)]
struct Player {
    name: String,
    score: u32,
    level: u8,
}

fn main() {
    let mut ps = vec![
        Player { name: "ann".to_string(), score: 30, level: 2 },
        Player { name: "bob".to_string(), score: 50, level: 1 },
        Player { name: "cat".to_string(), score: 30, level: 3 },
        Player { name: "dan".to_string(), score: 50, level: 2 },
    ];
    ps.sort_by_key(|p| (Reverse(p.score), p.name.clone()));
    println!("{:?}", ps.iter().map(|p| p.name.as_str()).collect::<Vec<_>>());
    ps.sort_unstable_by_key(|p| (p.level, Reverse(p.name.clone())));
    println!("{:?}", ps.iter().map(|p| &p.name).collect::<Vec<_>>());
    let lowest = ps.iter().max_by_key(|p| Reverse(p.score)).unwrap();
    let highest = ps.iter().min_by_key(|p| Reverse((p.score, p.level))).unwrap();
    println!("{} {}", lowest.name, highest.name);

    let mut words = vec!["pear", "fig", "banana", "kiwi"];
    words.sort_by_key(|w| Reverse(w.len()));
    println!("{:?}", words);
    words.sort_by_key(|w| std::cmp::Reverse(*w));
    println!("{:?}", words);
    let biggest = vec![3, 9, 4].into_iter().min_by_key(|x| Reverse(*x));
    println!("{:?}", biggest);

    let r = Reverse(5);
    println!("{} {} {}", r.0 + 1, Reverse(2) == Reverse(3), Reverse("a".to_string()) == Reverse("a".to_string()));
}
