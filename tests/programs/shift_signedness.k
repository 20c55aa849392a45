// `>>` keeps the sign of a signed integer and shifts zeros into an
// unsigned one; unsigned values also compare and divide as unsigned.
fn halve(x: i64) -> i64 {
    x >> 1
}

fn main() {
    println(-16 >> 2);
    let x: i64 = -16;
    println(x >> 2);
    println(halve(-7));
    println(16 >> 2);
    let u: u64 = -16i64 as u64;
    println(u >> 2);
    println(u > 1);
    println(u / 2);
    println(u % 10);
}
