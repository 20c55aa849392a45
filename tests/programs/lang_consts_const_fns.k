const BASE: i64 = 10;
const SCALE: i64 = BASE * 3;
const fn cube(x: i64) -> i64 { x * x * x }
const CUBED: i64 = cube(3);
const FLAG: bool = BASE > 5;
fn main() -> i64 {
    println(BASE);
    println(SCALE);
    println(CUBED);
    println(cube(2));
    let k = 4;
    println(cube(k));
    if FLAG { println(1); } else { println(0); }
    SCALE + CUBED
}
