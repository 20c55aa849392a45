fn main() -> i64 {
    let x = 300;
    println(x as u8);
    println(x as i8);
    println((-1) as u8);
    println(200 as i8);
    println(70000 as i16);
    println(5000000000 as i32);
    println((-1) as u32);
    (x as u8) as i64 + 1
}
