// An iterator kept in a variable keeps its place: what `next`, `nth` or a
// loop that stopped early took is not seen again by a later walk.
fn main() {
    let v = vec![10, 20, 30, 40, 50];
    let mut it = v.iter();
    let first = it.next();
    println!("{:?}", first);
    for x in it.by_ref().take(2) {
        println!("taken {}", x);
    }
    let rest: Vec<_> = it.collect();
    println!("{:?}", rest);

    let mut it2 = v.iter();
    it2.next();
    let mut total = 0;
    for x in it2 {
        total += x;
    }
    println!("total {}", total);

    let mut it3 = v.iter().map(|x| x * 2);
    println!("{:?} {:?} {}", it3.next(), it3.nth(1), it3.count());

    let mut chars = "kivo".chars();
    chars.next();
    let up: String = chars.map(|c| c.to_ascii_uppercase()).collect();
    println!("{}", up);

    let mut nums = "1 2 3 4".split_whitespace();
    let head: i64 = nums.next().unwrap().parse().unwrap();
    let sum: i64 = nums.map(|w| w.parse::<i64>().unwrap()).sum();
    println!("{} {}", head, sum);

    let mut words = "a b c".split_whitespace();
    while let Some(w) = words.next() {
        if w == "b" { break; }
        println!("word {}", w);
    }
    println!("left {:?} len {}", words.next(), words.len());

    let mut it4 = v.iter();
    for x in &mut it4 {
        if *x == 30 { break; }
    }
    println!("after break {:?}", it4.next());
    let mut p = v.iter().peekable();
    while let Some(x) = p.next() {
        if let Some(&&n) = p.peek() { println!("{} then {}", x, n); }
    }
    let line = "move 12";
    let mut parts = line.split_whitespace();
    let cmd = parts.next().unwrap();
    let steps: i32 = parts.next().unwrap().parse().unwrap();
    println!("{} by {}, more: {}", cmd, steps, parts.next().is_some());
    let mut letters = "abc".chars();
    let first = letters.next();
    println!("{:?} rest {:?} then {}", first, letters.as_str(), letters.count());
    let mut backwards = "xy".chars().rev();
    backwards.next();
    println!("{:?}", backwards.next());
    backwards = "pq".chars().rev();
    println!("{:?} {:?}", backwards.next(), backwards.next());
}
