// Integer and float methods a numeric exercise reaches for: absolute values
// that may not exist, powers that wrap, rounding-up division, buffer sizes.
fn pages(items: u32, per_page: u32) -> u32 {
    items.div_ceil(per_page)
}

fn main() {
    let samples: [i32; 4] = [-17, 0, 42, i32::MIN];
    for s in samples.iter() {
        println!("{:>12} abs={:?} wrapping={}", s, s.checked_abs(), s.wrapping_abs());
    }
    let small: i8 = -128;
    println!("{:?} {:?} {}", small.checked_abs(), (-5i8).checked_abs(), small.wrapping_abs());
    println!("{} {} {}", 3u32.wrapping_pow(21), 2u8.wrapping_pow(9), 7i64.wrapping_pow(3));
    for n in [0u32, 1, 2, 3, 100, 1024, 1025] {
        print!("{} ", n.next_power_of_two());
    }
    println!();
    println!("{} {}", 100u8.next_power_of_two(), (1u64 << 40).next_power_of_two() == 1u64 << 40);
    for (items, per) in [(0u32, 10u32), (1, 10), (10, 10), (11, 10), (95, 20)] {
        println!("{} items / {} per page = {} pages", items, per, pages(items, per));
    }
    let angles = [7.5f64, -7.5, 2.0, -0.25];
    for a in angles.iter() {
        println!("{:>6} rem_euclid 2 = {:<5} rem_euclid -2 = {:<5} recip = {}", a, a.rem_euclid(2.0), a.rem_euclid(-2.0),
                 a.recip());
    }
    let hours = -3.0f64;
    println!("wrapped hour: {}", (hours + 0.5).rem_euclid(24.0));
    println!("{} {}", 4.0f32.recip(), 3.0f32.recip());
}
