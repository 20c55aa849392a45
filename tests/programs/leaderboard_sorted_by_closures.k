// A leaderboard: players sorted by score then name with `sort_by` and
// `Ordering::then`, ranked with `enumerate().take(n)`, searched with
// `position`, `find` and `binary_search`, chosen with `max_by_key` and
// `min_by_key`, trimmed with `retain`.
use std::cmp::Ordering;

#[derive(Clone)]
struct Player {
    name: String,
    score: i64,
    age: i64,
}

fn describe(a: i64, b: i64) -> String {
    match a.cmp(&b) {
        Ordering::Less => String::from("behind"),
        Ordering::Equal => String::from("level"),
        Ordering::Greater => String::from("ahead"),
    }
}

fn main() {
    let mut players = vec![
        Player { name: String::from("mira"), score: 72, age: 31 },
        Player { name: String::from("anton"), score: 95, age: 24 },
        Player { name: String::from("zoe"), score: 72, age: 19 },
        Player { name: String::from("bea"), score: 88, age: 45 },
        Player { name: String::from("carl"), score: 95, age: 38 },
        Player { name: String::from("dina"), score: 60, age: 27 },
    ];
    players.sort_by(|a, b| b.score.cmp(&a.score).then(a.name.cmp(&b.name)));
    for (rank, p) in players.iter().enumerate().take(3) {
        println!("{}. {} {}", rank + 1, p.name, p.score);
    }
    let names: Vec<String> = players.iter().map(|p| p.name.clone()).collect();
    println!("{}", names.join(", "));

    match players.iter().position(|p| p.name == "bea") {
        Some(i) => println!("bea is at {}", i),
        None => println!("no bea"),
    }
    let young = players.iter().find(|p| p.age < 20);
    if let Some(p) = young {
        println!("youngest under 20: {}", p.name);
    }
    let oldest = players.iter().max_by_key(|p| p.age).unwrap();
    let lowest = players.iter().min_by_key(|p| p.score).unwrap();
    println!("oldest {} lowest {}", oldest.name, lowest.name);
    // Equal keys: max_by_key keeps the last, min_by_key the first.
    let top = players.iter().max_by_key(|p| p.score).unwrap();
    let bottom_pair = players.iter().min_by_key(|p| p.score / 100).unwrap();
    println!("last top {} first bottom {}", top.name, bottom_pair.name);

    players.sort_by_key(|p| p.age);
    let ages: Vec<String> = players.iter().map(|p| p.age.to_string()).collect();
    println!("{}", ages.join(" "));

    let mut scores: Vec<i64> = players.iter().map(|p| p.score).collect();
    scores.sort();
    scores.dedup();
    println!("{:?}", scores);
    for wanted in [88, 90] {
        match scores.binary_search(&wanted) {
            Ok(i) => println!("{} found at {}", wanted, i),
            Err(i) => println!("{} would go at {}", wanted, i),
        }
    }

    players.retain(|p| p.score >= 72);
    println!("{} left, first {}", players.len(), players.first().unwrap().name);
    println!("{} {} {}", describe(1, 2), describe(5, 5), describe(9, 2));
    let by_name = players.iter().map(|p| p.name.clone()).max_by(|a, b| a.len().cmp(&b.len()));
    println!("longest name {}", by_name.unwrap());
}
