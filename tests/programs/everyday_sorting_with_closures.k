#[derive(Debug, Clone)]
struct Student {
    name: String,
    grade: u8,
    score: f64,
}

fn main() {
    let mut students = vec![
        Student { name: "Zoe".to_string(), grade: 3, score: 88.5 },
        Student { name: "adam".to_string(), grade: 2, score: 92.0 },
        Student { name: "Bob".to_string(), grade: 3, score: 75.25 },
        Student { name: "Cleo".to_string(), grade: 2, score: 92.0 },
        Student { name: "dan".to_string(), grade: 1, score: 60.0 },
    ];
    students.sort_by_key(|s| s.grade);
    for s in &students {
        print!("{}:{} ", s.name, s.grade);
    }
    println!();
    students.sort_by(|a, b| b.score.partial_cmp(&a.score).unwrap().then_with(|| a.name.cmp(&b.name)));
    for s in &students {
        println!("{:<6}{:>7.2}", s.name, s.score);
    }
    students.sort_by_key(|s| s.name.to_lowercase());
    let names: Vec<&str> = students.iter().map(|s| s.name.as_str()).collect();
    println!("{:?}", names);
    let mut words = vec!["banana", "Apple", "cherry", "apple", "Banana"];
    words.sort();
    println!("{:?}", words);
    words.sort_by(|a, b| b.len().cmp(&a.len()));
    println!("{:?}", words);
    let mut nums = vec![5, -3, 9, 0, -8, 2];
    nums.sort_by_key(|n| n.abs());
    println!("{:?}", nums);
    nums.sort_by(|a, b| b.cmp(a));
    println!("{:?}", nums);
    let mut fl = vec![2.5, -1.0, 3.75, 0.5];
    fl.sort_by(|a, b| a.partial_cmp(b).unwrap());
    println!("{:?}", fl);
    let best = students.iter().max_by(|a, b| a.score.partial_cmp(&b.score).unwrap()).unwrap();
    println!("best {}", best.name);
    let avg = students.iter().map(|s| s.score).sum::<f64>() / students.len() as f64;
    println!("avg {:.3}", avg);
    println!("{}", "apple" < "banana");
    println!("{}", "Zebra" < "apple");
    println!("{}", "b".cmp("a") == std::cmp::Ordering::Greater);
}
