// Checked, saturating, overflowing and other integer methods at each width: a result
// that does not fit the receiver's type is None (or the type's limit), not
// a wrapped or 64-bit value.
fn main() {
    let n: u8 = 250;
    println!("{:?} {:?}", n.checked_add(10), n.checked_add(5));
    let small: u8 = 5;
    println!("{:?} {:?} {:?}", small.checked_sub(6), small.checked_mul(51), small.checked_mul(52));
    let a: i32 = i32::MAX;
    println!("{:?} {:?}", a.checked_add(1), a.checked_sub(1));
    let h: i16 = -32768;
    println!("{:?} {:?} {:?}", h.checked_sub(1), h.checked_div(-1), h.checked_mul(-1));
    let m: i64 = i64::MIN;
    println!("{:?} {:?} {:?} {:?}", m.checked_div(-1), 7i64.checked_div(0), 7i64.checked_rem(3), 7i64.checked_rem(0));
    let u: u64 = u64::MAX;
    println!("{:?} {:?} {:?}", u.checked_add(1), u.checked_sub(1), 0u64.checked_sub(1));
    println!("{:?} {:?} {:?}", 2i32.checked_pow(30), 2i32.checked_pow(31), 3u8.checked_pow(5));
    println!("{} {} {}", n.saturating_add(10), small.saturating_sub(9), 20u8.saturating_mul(20));
    let b: i8 = -100;
    println!("{} {} {}", b.saturating_sub(100), b.saturating_add(-100), b.saturating_mul(-2));
    println!("{} {}", i64::MAX.saturating_add(1), i64::MIN.saturating_mul(2));
    println!("{} {} {}", 3u32.abs_diff(10), (-5i32).abs_diff(7), (-128i8).abs_diff(127));
    println!("{}", i64::MIN.abs_diff(i64::MAX));
    println!("{} {} {}", 3i64.pow(4), (-7i64).rem_euclid(3), (-7i32).signum());
    println!("{} {} {}", 64u32.is_power_of_two(), 0u32.is_power_of_two(), 96u64.is_power_of_two());
    println!("{} {} {} {}", 2u8.pow(9), 3i32.pow(21), 300u16.pow(2), i32::MIN.abs());
    let (v, o) = n.overflowing_add(10);
    let (w, p) = i32::MAX.overflowing_mul(1);
    println!("{} {} {} {} {:?}", v, o, w, p, 5i8.overflowing_sub(-128));
    match n.checked_add(3) {
        Some(v) => println!("sum {}", v),
        None => println!("overflow"),
    }
    let total = small.checked_add(1).unwrap_or(0) + 1;
    println!("{}", total);
}
