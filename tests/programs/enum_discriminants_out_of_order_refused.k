// Ordering goes by the variants, which out-of-order discriminants would contradict.
#[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
enum Odd { A = 10, B = 1 }
fn main() {
    println!("{}", Odd::A < Odd::B);
}
