// Building a String by appending to it takes memory and time in the length
// built, not its square: each block the text outgrows is given back, so
// 320,000 pushes hold one block of at most twice the text.
use std::fmt::Write;

fn main() {
    let mut s = String::new();
    for _ in 0..320000 {
        s.push('a');
    }
    let mut t = String::new();
    for i in 0..100000 {
        t.push_str("xy");
        t += "-";
        write!(t, "{}", i % 10).unwrap();
    }
    println!("{} {} {}", s.len(), t.len(), &t[t.len() - 8..]);
}
