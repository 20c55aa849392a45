// `!` on an unsigned integer flips the bits of its own width.
fn low_mask(bits: u32) -> u32 {
    !(!0u32 << bits)
}

fn main() {
    let a: u8 = 105;
    println!("{} {} {}", !a, !0u32, !1u16);
    let b: u64 = 5;
    let z: usize = 0;
    println!("{} {}", !b, !z);
    let c: i32 = 5;
    let d: i64 = -1;
    println!("{} {}", !c, !d);

    // In expressions: masks, shifts, sums, comparisons.
    let h: u16 = 0x0f0f;
    println!("{} {}", !h & 0xff00, !h >> 4);
    let mut x: u32 = 1;
    x = !x >> 1;
    println!("{} {}", x, low_mask(4));
    println!("{} {}", (!a) as u32 + 1, !a == 150);
    let flags: [u8; 3] = [0, 0x80, 0xff];
    let flipped: Vec<u8> = flags.iter().map(|f| !f).collect();
    println!("{:?}", flipped);
    let mut acc: u8 = 0;
    for f in flags {
        acc = acc.wrapping_add(!f);
    }
    println!("{}", acc);
}
