// An explicit `collect::<Vec<_>>()` stays a vector even when the `let`
// declares the text a later `join` makes.
fn keep(n: u32) -> bool { n % 2 == 1 }

fn main() {
    let odd: Vec<u32> = (1..10).filter(|&n| keep(n)).collect();
    let joined: String = odd.iter().map(|p| p.to_string()).collect::<Vec<_>>().join("-");
    println!("[{}]", joined);
    let letters: String = vec!['k', 'i', 'v', 'o'].iter().collect();
    println!("{}", letters);
    let words: String = vec!["a", "b"].iter().map(|w| w.to_uppercase()).collect::<Vec<String>>().concat();
    println!("{}", words);
}
