fn main() -> i64 {
    let x = 300;
    println(x as u8);
    println(x as i8);
    println((-1i32) as u8);
    println(200i32 as i8);
    println(70000i32 as i16);
    println(5000000000i64 as i32);
    println((-1i32) as u32);
    (x as u8) as i64 + 1
}
