// An inclusive end past every byte stops the program, as b + 1 would wrap.
fn main() {
    let word = String::from("edge");
    let end = usize::MAX;
    println!("{}", &word[1..=3]);
    println!("{}", &word[..=end]);
}
