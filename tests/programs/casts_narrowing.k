fn main() -> i64 {
    let a = 300;
    let b = 0 - 1;
    println(a as u8);
    println(b as u8);
    println(b as u64);
    println(40000i32 as i16);
    0
}
