// A variable started from a bare literal takes the integer type of what is
// stored in it later: its width and sign show in wrapping and printing.
fn big() -> u64 { u64::MAX - 1 }

fn main() {
    let mut best = 0;
    for x in [3u64, u64::MAX, 7] { if x > best { best = x; } }
    println!("{}", best);
    let mut m = 0;
    m = big();
    println!("{}", m);
    let v = vec![10, 20, 30];
    let mut at = 0;
    for (i, _) in v.iter().enumerate() { at = i; }
    println!("{} {}", at.wrapping_sub(5), at.wrapping_sub(5) > 10);
    let mut start = (0, 0);
    for (r, row) in ["ab", "cS"].iter().enumerate() {
        for (c, ch) in row.chars().enumerate() { if ch == 'S' { start = (r, c); } }
    }
    let up = start.0.wrapping_sub(2);
    println!("{:?} {} {}", start, up, up >= 2);
    let mut small = 0;
    for b in [250u8, 3] { small = b; }
    println!("{}", small.wrapping_add(10));
}
