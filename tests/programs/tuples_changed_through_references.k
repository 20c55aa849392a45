// A score table kept as a vector of tuples, changed in place: through
// `iter_mut` with the tuple taken apart or kept whole, through a `&mut`
// parameter destructured with `let`, through `match &mut` and `ref mut`.
fn award(entry: &mut (String, u32, u32), points: u32) {
    let (name, score, wins) = entry;
    *score += points;
    if points >= 10 {
        *wins += 1;
    }
    name.push('*');
}

fn label(entry: &(String, u32, u32)) -> String {
    let (name, score, _) = entry;
    format!("{}={}", name, score)
}

fn main() {
    let mut table = vec![("ann".to_string(), 0, 0), ("bob".to_string(), 5, 1), ("cy".to_string(), 2, 0)];
    for (_, score, _) in table.iter_mut() {
        *score *= 2;
    }
    println!("{:?}", table);
    for entry in table.iter_mut() {
        entry.1 += 1;
    }
    for (name, score, wins) in &mut table {
        if *score > 5 {
            *wins += 10;
            *name = name.to_uppercase();
        }
    }
    println!("{:?}", table);
    award(&mut table[0], 12);
    award(&mut table[2], 3);
    let labels: Vec<String> = table.iter().map(|e| label(e)).collect();
    println!("{}", labels.join(" "));

    let mut pair = (1, 2);
    match &mut pair {
        (a, b) if *a < *b => { *a += 10; *b += 20; }
        _ => {}
    }
    println!("{:?}", pair);
    let (ref mut first, _) = pair;
    *first = 0;
    println!("{:?}", pair);
    if let (n, 22) = &mut pair { *n = 5; }
    println!("{:?}", pair);
    let mut points = vec![(1, 1), (2, 3)];
    for &mut (ref mut x, y) in points.iter_mut() {
        *x += y;
    }
    println!("{:?}", points);
}
