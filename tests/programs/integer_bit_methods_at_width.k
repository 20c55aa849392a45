// Bit counting and rotation answer at the integer's own width.
fn crc8(data: &[u8]) -> u8 {
    let mut crc: u8 = 0;
    for &b in data {
        crc ^= b;
        crc = crc.rotate_left(3) ^ (crc >> 5);
    }
    crc
}

struct Case { name: &'static str, ones: u32, lead: u32, trail: u32 }

fn bit_width(n: u32) -> u32 {
    32 - n.leading_zeros()
}

fn main() {
    let cases = [
        Case { name: "255u8", ones: 255u8.count_ones(), lead: 255u8.leading_zeros(), trail: 255u8.trailing_zeros() },
        Case { name: "1u16", ones: 1u16.count_ones(), lead: 1u16.leading_zeros(), trail: 1u16.trailing_zeros() },
        Case { name: "-1i32", ones: (-1i32).count_ones(), lead: (-1i32).leading_zeros(), trail: (-1i32).trailing_zeros() },
        Case { name: "40u64", ones: 40u64.count_ones(), lead: 40u64.leading_zeros(), trail: 40u64.trailing_zeros() },
        Case { name: "0u8", ones: 0u8.count_ones(), lead: 0u8.leading_zeros(), trail: 0u8.trailing_zeros() },
        Case { name: "-128i8", ones: (-128i8).count_ones(), lead: (-128i8).leading_zeros(), trail: (-128i8).trailing_zeros() },
    ];
    for c in cases.iter() {
        println!("{:>7}: ones {:>2} leading {:>2} trailing {:>2}", c.name, c.ones, c.lead, c.trail);
    }
    println!("{} {} {}", u8::MAX.leading_ones(), 7u64.trailing_ones(), 0u16.count_zeros());
    for n in [1u32, 5, 255, 256, 1 << 31] {
        print!("{} ", bit_width(n));
    }
    println!();

    let a: u8 = 0b1010_1011;
    println!("{} {} {}", a.rotate_left(1), a.rotate_right(2), a.rotate_left(9));
    println!("{} {}", a.reverse_bits(), 0x1234u16.swap_bytes());
    println!("{:x} {:x}", 0x12345678u32.swap_bytes(), 0x12345678u32.rotate_left(8));
    println!("{} {}", (-2i8).rotate_left(1), 1u64.rotate_right(1));
    println!("crc {:#04x}", crc8(b"kivo"));

    println!("{:?} {:?} {}", 5i32.checked_neg(), i8::MIN.checked_neg(), i8::MIN.wrapping_neg());
    println!("{:?} {}", 3u32.checked_neg(), 3u32.wrapping_neg());
    println!("{} {} {} {}", (-7i32).div_euclid(3), 7i32.div_euclid(-3), (-7i32).div_euclid(-3), 7u32.div_euclid(2));
    println!("{} {} {}", 15u8.clamp(0, 10), (-5i32).clamp(-3, 3), 2i64.clamp(0, 9));
    println!("{} {} {}", 5.5f64.clamp(0.0, 3.0), (-1.0f64).clamp(0.0, 1.0), f64::NAN.clamp(0.0, 1.0));
}
