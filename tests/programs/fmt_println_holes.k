// println! and print! put each argument in its hole, formatted by its type.
fn square(n: i64) -> i64 { n * n }
fn greet(name: str) -> str { name }
fn letter(code: i64) -> char { char_from_u32(code) }
fn is_even(n: i64) -> bool { n % 2 == 0 }
fn bump(r: &mut i64) -> i64 { println!("through a borrow: {}", r); *r + 1 }

fn main() -> i64 {
    println!("Hello, world!");
    println!("x = {}", 5);
    println!("{} {}", 1, 2);
    println!("{}, {} and {}", -7, true, "text");
    let flag: bool = 3 > 4;
    println!("flag is {}, even is {}", flag, is_even(10));
    let name: str = "Ada";
    println!("name: {}", name);
    println!("square: {} greet: {}", square(12), greet("Bob"));
    let c: char = letter(955);
    println!("chars: {}{}", c, letter(65));
    println!("{{}} and {{{}}}", 9);
    println!("debug {:?}", 4);
    print!("no newline, ");
    print!("{}", 1);
    println!();
    println!("{} {}", i64::MAX, i64::MIN);
    let half: u64 = 9223372036854775807;
    let whole: u64 = half + half;
    let mut n: i64 = 41;
    println!("u64 {}, then {}", whole, bump(&mut n));
    for i in 0..3 {
        print!("{} ", i * 10);
    }
    println!("end");
    0
}
