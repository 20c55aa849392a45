// `lines()` takes a line only when the program asks for one, so a block
// read with `take(n)` leaves the lines after it to the reads that follow:
// another `lines()`, `read_line` and `read_to_string`.
use std::collections::HashMap;
use std::io::{self, BufRead, Read};

fn read_block(n: usize) -> Vec<(String, i64)> {
    let mut rows = Vec::new();
    for line in io::stdin().lock().lines().take(n) {
        let line = line.expect("a row");
        let mut parts = line.split_whitespace();
        let name = parts.next().unwrap().to_string();
        let points: i64 = parts.next().unwrap().parse().unwrap();
        rows.push((name, points));
    }
    rows
}

fn main() {
    let stdin = io::stdin();
    let mut lines = stdin.lock().lines();
    let header = lines.next().unwrap().unwrap();
    let sizes: Vec<usize> = header.split(',').map(|s| s.trim().parse().unwrap()).collect();
    println!("blocks of {:?}", sizes);
    let mut totals: HashMap<String, i64> = HashMap::new();
    for (round, &n) in sizes.iter().enumerate() {
        let rows = read_block(n);
        println!("round {}: {:?}", round + 1, rows);
        for (name, points) in rows {
            *totals.entry(name).or_insert(0) += points;
        }
    }
    let mut names: Vec<&String> = totals.keys().collect();
    names.sort();
    for name in names {
        println!("{:>5} {:>3}", name, totals[name]);
    }
    let mut footer = String::new();
    let got = io::stdin().read_line(&mut footer).unwrap();
    println!("footer {:?} ({} bytes)", footer.trim_end(), got);
    let mut rest = String::new();
    io::stdin().read_to_string(&mut rest).unwrap();
    let words = rest.split_whitespace().count();
    println!("notes: {} lines, {} words", rest.lines().count(), words);
    let mut after = String::new();
    println!("at the end: {}", io::stdin().read_line(&mut after).unwrap());
}
