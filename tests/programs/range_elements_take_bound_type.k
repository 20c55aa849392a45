// A range's elements have its bounds' type, whichever bound carries it:
// arithmetic on them wraps at that width, and chars stay chars.
fn main() {
    let n: u8 = 4;
    for i in 0..n { print!("{} ", i * 100); }
    println!();
    for i in 0..4u8 { print!("{} ", i + 253); }
    println!();
    let big: u64 = 3;
    for i in 0..big { print!("{} ", i * 7000000000000000000); }
    println!();
    for i in 0..=2i8 { print!("{} ", i * 100); }
    println!();
    for c in 'a'..='e' { print!("{}", c); }
    println!();
    let hashed: Vec<u32> = (0..5u32).map(|i| i.wrapping_mul(2654435761) % 1000003).collect();
    println!("{:?}", hashed);
    let bytes: Vec<u8> = (250..=255u8).map(|b| b + 10).collect();
    println!("{:?}", bytes);
    let down: Vec<u16> = (0..4u16).rev().map(|x| x * 30000).collect();
    println!("{:?}", down);
    let letters: String = ('a'..'f').rev().collect();
    println!("{}", letters);
}
