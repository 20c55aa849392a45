// A println! whose holes and arguments disagree stops the compile: nothing
// of the program runs, the other println! included.
fn main() -> i64 { println!("{}", 5); println!("{} {}", 1); 9 }
