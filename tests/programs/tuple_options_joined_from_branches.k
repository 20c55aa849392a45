fn classify(line: &str) -> (&str, Option<i64>) {
    match line.split_once(':') {
        Some((k, v)) => (k.trim(), v.trim().parse::<i64>().ok()),
        None => (line, None),
    }
}
fn main() {
    let name = "a|b";
    let c = name.len() > 1;
    let (k, f) = if c { (name, Some(1)) } else { (name, None) };
    println!("{} {:?}", k, f);
    let pairs: Vec<(&str, Option<i64>)> = ["x: 5", "y: z", "plain"].iter().map(|l| classify(l)).collect();
    println!("{:?}", pairs);
    let t = match name.find('|') {
        Some(p) => (None, &name[p + 1..]),
        None => (Some(0), name),
    };
    println!("{:?} {}", t.0, t.1);
}
