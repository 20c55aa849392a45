// A shift counts modulo the width of the value shifted, and is as signed as
// that value whatever the count's type: `x << 40` of a u32 is `x << 8`, and
// `-5i64 >> n` with a u32 n keeps its sign.
fn count(n: u32) -> u32 {
    n * 5
}

fn main() {
    let s = count(8); // 40, past every width but 64
    let a: u32 = 0xF0;
    let b: u8 = 3;
    let c: i32 = -4096;
    let d: i16 = 1;
    let e: i64 = -5;
    let f: u64 = 1;
    let rows: [(&str, i64); 8] = [
        ("u32 << 40", (a << s) as i64),
        ("u32 >> 36", (a >> (s - 4)) as i64),
        ("u8 << 10", (b << (s / 4)) as i64),
        ("i32 >> 40", (c >> s) as i64),
        ("i16 << 20", (d << (s / 2)) as i64),
        ("i64 >> 80 (u32 count)", e >> (s * 2)),
        ("i64 >> 2 (u32 count)", e >> (s / 20)),
        ("u64 << 70", (f << (s + 30)) as i64),
    ];
    for (what, got) in rows.iter() {
        println!("{:<24}{}", what, got);
    }
    let mut w: u16 = 1;
    w <<= s / 2;
    let mut z: i8 = -128;
    z >>= s / 4 - 3;
    println!("{} {}", w, z);
}
