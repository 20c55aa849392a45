// Unsigned values stay unsigned through arithmetic: shifts are logical,
// division and comparison unsigned, printing unsigned; u8/u16/u32 wrap at
// their width. FNV-1a is written as a Rust user writes it.
const FNV_OFFSET: u64 = 0xcbf29ce484222325;
const FNV_PRIME: u64 = 0x100000001b3;

fn fnv1a_step(hash: u64, byte: u64) -> u64 {
    let mut mixed = hash;
    mixed ^= byte;
    mixed.wrapping_mul(FNV_PRIME)
}

fn main() -> i64 {
    let a: u64 = 9223372036854775807 * 2 + 1;
    let c: u64 = a - 1;
    println!("{}", (c / 2 + a / 2) >> 1);
    println!("{} {} {}", a, a / 3, a % 10);
    println!("{} {}", a > 5, c < a);
    let max: u64 = 18446744073709551615;
    println!("{} {} {}", max == a, format!("{}", max), max.to_string());
    println!("{:>22}|{:x}|{:#b}", max, max, max >> 61);
    let word = vec![104, 101, 108, 108, 111];
    let mut hash = FNV_OFFSET;
    let mut i = 0;
    while i < word.len() {
        hash = fnv1a_step(hash, word[i] as u64);
        i += 1;
    }
    println!("{:x} {} {}", hash, hash, hash >> 60);
    let small: u8 = 200;
    let half: u16 = 65535;
    let w: u32 = 1 << 31;
    println!("{} {} {} {} {}", small + 100, half * 2, w * 2, w - 1, w.wrapping_add(w));
    let mut c: u8 = 255;
    c += 1;
    let mut e: u32 = 0;
    e -= 1;
    println!("{} {}", c, e);
    let signed = -16;
    println!("{} {}", signed >> 2, (signed as u64) >> 60);
    0
}
