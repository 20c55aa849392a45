// Students graded through struct methods, a map of vectors filled with
// entry().or_default(), closures capturing a float, and a fold whose
// accumulator starts as a float.
use std::collections::HashMap;

#[derive(Debug, Clone)]
struct Student {
    name: String,
    scores: Vec<f64>,
}

impl Student {
    fn average(&self) -> f64 {
        let total: f64 = self.scores.iter().sum();
        total / self.scores.len() as f64
    }
}

fn grade(avg: f64) -> char {
    if avg >= 90.0 { 'A' } else if avg >= 80.0 { 'B' } else { 'C' }
}

fn main() {
    let students = vec![
        Student { name: String::from("ana"), scores: vec![95.0, 88.5] },
        Student { name: String::from("ben"), scores: vec![72.0, 81.0, 79.5] },
    ];
    let mut by_grade: HashMap<char, Vec<String>> = HashMap::new();
    for s in &students {
        let g = grade(s.average());
        by_grade.entry(g).or_default().push(s.name.clone());
        println!("{}: {:.2} {}", s.name, s.average(), g);
    }
    let bonus = 5.0;
    let boosted: Vec<f64> = students.iter().map(|s| s.average() + bonus).collect();
    println!("{:?}", boosted);
    let best = students.iter().map(|s| s.average()).fold(0.0, |m, a| if a > m { a } else { m });
    println!("{:.1} {}", best, by_grade.len());
}
