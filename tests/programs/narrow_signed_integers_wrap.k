// i8, i16 and i32 arithmetic wraps at the type's width, as Rust's release
// builds and its wrapping_* methods do; the limits are typed by their type.
fn fnv1a(text: &str) -> u32 {
    let mut h: u32 = 2166136261;
    for c in text.chars() {
        h ^= c as u32;
        h = h.wrapping_mul(16777619);
    }
    h
}

fn main() {
    println!("{} {} {} {}", i32::MAX.wrapping_add(1), u64::MAX, i64::MIN, u8::MAX);
    let a = i32::MAX;
    println!("{}", a.wrapping_add(1));
    let b: i32 = 2147483647;
    let c = b + 1;
    let d: i8 = 127;
    let e: i16 = -32768;
    println!("{} {} {}", c, d.wrapping_add(1), e.wrapping_sub(1));
    let x: i32 = -5;
    println!("{} {} {}", x * 3, x / 2, x % 3);
    println!("{} {}", fnv1a("abc"), fnv1a("kivo"));
}
