// Text taken apart as Rust programs do: split, split_whitespace, lines,
// chars (with rev, filter, map and collect into a String), parse with a
// type argument or a declared type, and a failed parse's message.
fn main() {
    let text = "the quick brown fox";
    let words: Vec<&str> = text.split(" ").collect();
    println!("{} words, first {}", words.len(), words[0]);
    let reversed: String = text.chars().rev().collect();
    println!("{}", reversed);
    let n: i64 = "42".parse().unwrap();
    let x = "2.5".parse::<f64>().unwrap();
    println!("{} {}", n + 1, x * 2.0);
    match "abc".parse::<i64>() {
        Ok(v) => println!("ok {}", v),
        Err(e) => println!("error: {}", e),
    }
    let csv = "3,4,5";
    let total: i64 = csv.split(',').map(|p| p.parse::<i64>().unwrap()).sum();
    println!("{}", total);
    let vowels = text.chars().filter(|c| "aeiou".contains(*c)).count();
    println!("{}", vowels);
    for line in "a\nbb\nccc".lines() {
        print!("{} ", line.len());
    }
    println!();
    let ws: Vec<&str> = "  lots   of  space ".split_whitespace().collect();
    println!("{:?}", ws);
    let upper: String = "abc".chars().map(|c| c.to_ascii_uppercase()).collect();
    println!("{}", upper);
}
