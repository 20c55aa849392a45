// Bit and arithmetic operators mixed the way Rust code writes them: where
// Rust and kivo group alike no parentheses are needed, and where they would
// not the parentheses say which grouping is meant.
fn main() {
    let k: i64 = 4;
    let a: i64 = 5;
    let b: i64 = 3;
    let m: i64 = 12;
    let rows: [(&str, i64); 10] = [
        ("(1 << k) - 1", (1 << k) - 1),
        ("1 << (k - 1)", 1 << (k - 1)),
        ("a * b + (m & 3)", a * b + (m & 3)),
        ("a & b | m ^ 7", a & b | m ^ 7),
        ("a << 2 & m", a << 2 & m),
        ("-a + b * 2 % 3", -a + b * 2 % 3),
        ("(a + b) & m", (a + b) & m),
        ("a * (b << 1) / 2", a * (b << 1) / 2),
        ("a == b & 1", (a == (b & 1)) as i64),
        ("(m >> 1) + (a | 8)", (m >> 1) + (a | 8)),
    ];
    for (text, value) in rows.iter() {
        println!("{} = {}", text, value);
    }
    let mask: u32 = (1u32 << 5) - 1;
    let low = 0xABCDu32 & mask;
    println!("{} {}", mask, low ^ 0b10101 | 1 << 8);
}
