// Values computed in 64 bits take the width of the integer type they are
// given: negation, a declared constant, sums and products of an iterator,
// and the one division past the range all wrap as release Rust wraps them.
fn checksum(data: &[u8]) -> u8 {
    data.iter().sum()
}

fn plus_one(x: u16) -> u16 {
    x + 1
}

fn main() {
    let top: i32 = 1 << 31;
    let mask: u16 = plus_one(0xFFFF);
    println!("{} {}", top, mask);

    let small: i8 = -128;
    let flipped = -small;
    let widest: i32 = i32::MIN;
    println!("{} {} {}", flipped, -widest, widest / 2);

    println!("{}", checksum(&[200, 100, 7]));
    let total: i16 = [30000i16, 30000].iter().sum();
    let factorial: i32 = (1..=13).product();
    let square: u8 = [16u8, 16].iter().product();
    println!("{} {} {}", total, factorial, square);
    println!("{}", (0..3).map(|_| u32::MAX).sum::<u32>());
    println!("{}", [100u8, 100, 100].iter().sum::<u8>());

    // Widened first, nothing is lost.
    let wide: u32 = [200u8, 100].iter().map(|&b| b as u32).sum();
    println!("{}", wide);
}
