// Text and vectors borrowed `&mut` keep what is written through the
// borrow: parameters whose borrow names its lifetime, and names bound to a
// field or an element with `let r = &mut ..`.
struct Record {
    name: String,
    tags: Vec<String>,
    scores: Vec<u16>,
}

fn stamp<'a>(out: &'a mut String, lines: &'a mut Vec<String>, n: usize) {
    for i in 0..n {
        out.push_str(&format!("[{}]", i));
        lines.push(format!("line {}", i));
    }
}

fn retag<'r>(rec: &'r mut Record, tag: &str) {
    let name = &mut rec.name;
    name.push('+');
    *name += tag;
    let tags = &mut rec.tags;
    for k in 0..12 {
        tags.push(format!("{}{}", tag, k));
    }
}

fn main() {
    let mut out = String::from(">");
    let mut lines = Vec::new();
    stamp(&mut out, &mut lines, 12);
    println!("{} {} {:?}", out, lines.len(), lines.last());

    let mut rec = Record { name: "ada".to_string(), tags: vec![], scores: vec![3, 4] };
    retag(&mut rec, "x");
    println!("{} {} {:?}", rec.name, rec.tags.len(), rec.tags.get(11));

    let scores = &mut rec.scores;
    for s in 0..20u16 {
        scores.push(s * 3);
    }
    println!("{} {}", rec.scores.len(), rec.scores.iter().map(|&s| s as u32).sum::<u32>());

    let mut names = vec![String::from("a"), String::from("b")];
    let second = &mut names[1];
    second.push_str("ee");
    second.insert(0, '*');
    let first = &mut names[0];
    *first = first.to_uppercase();
    println!("{:?}", names);

    let mut rows: Vec<Vec<i32>> = vec![vec![1], vec![2]];
    let row = &mut rows[1];
    for k in 0..30 {
        row.push(k);
    }
    println!("{} {}", rows[0].len(), rows[1].len());
}
