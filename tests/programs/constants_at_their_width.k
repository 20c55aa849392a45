// Constants and statics are computed and read at their declared types: a
// u8 wraps as a u8, a u64 reads above i64::MAX, an i8 keeps its sign.
const fn add200(x: u8) -> u8 { x.wrapping_add(200) }
const fn half_of_sum(x: u8, y: u8) -> u8 { (x + y) / 2 }
const fn steps(n: u32) -> u32 {
    let mut total: u32 = 0;
    let mut k = 0;
    while k < n { total = total * 3 + 7; k += 1; }
    total
}
const V: u8 = add200(100);
const W: u8 = half_of_sum(200, 100);
const T: u32 = steps(25);
const MIN8: i8 = i8::MIN;
const NEG: i8 = -128;
const LOW: i16 = -300 * 100;
const TOP: u64 = u64::MAX;
const HIGH: u64 = 1 << 63;
const HALF: u64 = HIGH / 2 + HIGH;
const MASK: u32 = !0;
const CUT: u8 = 300u16 as u8;
const SIZE: usize = 3;
const LAST: usize = SIZE - 1;
static LIMIT: u8 = 250 + 5;

fn main() {
    let x: u8 = V;
    println!("{} {} {} {}", V, x, V > 255, V.wrapping_add(250));
    println!("{} {}", W, T);
    println!("{} {} {} {}", MIN8, NEG, MIN8.wrapping_sub(1), LOW);
    println!("{} {} {} {}", TOP, HIGH, HALF, HIGH > 5);
    println!("{} {} {}", MASK, MASK.wrapping_add(2), CUT);
    let grid = [7u8; SIZE];
    println!("{:?} {} {}", grid, LAST, LIMIT.wrapping_add(LIMIT));
    const LOCAL: u16 = 65535;
    println!("{} {}", LOCAL, LOCAL.wrapping_add(1));
    const TOPMOST: u8 = 255;
    match LIMIT { TOPMOST => println!("at the top"), _ => println!("below") }
}
