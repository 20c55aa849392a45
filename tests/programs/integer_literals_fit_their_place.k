// Literals at the edges of the types they are placed in, each written the
// way Rust accepts it: suffixed, negated, cast, shifted, hex, as arguments,
// fields, results, elements and assigned values.
struct Pixel {
    level: u8,
    offset: i8,
}

fn half(x: i8) -> i8 {
    x / 2
}

fn widest() -> u16 {
    65535
}

fn lowest() -> i32 {
    -2147483648
}

fn main() {
    let a = -128i8;
    let b: i8 = -128;
    let c = u64::MAX;
    let d = 0xFFu8;
    let e = 1u64 << 63;
    let f = 255 as u8;
    let g = 300i64 as u8;
    let h = -1i64 as u64;
    let i: i32 = 1 << 31;
    let j: u8 = 0xFF;
    let k: u8 = 255 << 1;
    let l: u32 = 4294967295;
    let m: i16 = -32768;
    println!("{} {} {} {} {} {} {} {}", a, b, c, d, e, f, g, h);
    println!("{} {} {} {} {}", i, j, k, l, m);
    let p = Pixel { level: 255, offset: -128 };
    println!("{} {} {} {} {}", p.level, p.offset, half(-128), widest(), lowest());
    let bytes: [u8; 3] = [0, 128, 255];
    let small: Vec<i8> = vec![-128, 0, 127];
    println!("{:?} {:?}", bytes, small);
    let mut x: u8 = 1;
    let before = x;
    x = 255;
    let y: u8 = 200;
    println!("{} {} {} {} {}", before, x, y.wrapping_add(255), y == 255, y as i8);
    let sum: u8 = 200 + 55;
    let product: i16 = -128 * 256;
    let back: u8 = 255 - 100 + 100;
    println!("{} {} {}", sum, product, back);
    let least = -9223372036854775808i64;
    let also_least: i64 = -9223372036854775808;
    let most = 18446744073709551615u64;
    let word = 0xFFFF_FFFFu32;
    println!("{} {} {} {} {}", least, also_least, most, word, !0u32);
    let wide: i32 = 300;
    let minus_one: i32 = -1;
    println!("{} {} {} {}", 0x80u8 as i8, -128 as i8, -(128i8), wide as u8);
    println!("{} {} {} {}", (200 + 100) as u8, (-1i32) as u32, minus_one as u64, 300.0 as u8);
    println!("{} {} {}", -1.0 as u8, 1e10 as i32, 18446744073709551615 as u64);
}
