const T: bool = 1 < 2;
fn small(x: i64) -> bool { x < 10 }
fn pick(b: bool) -> i64 { if !b { 10 } else { 20 } }
fn main() -> i64 {
    let b = 3 < 5;
    if !b { println(1); } else { println(2); }
    println(!(1 < 2));
    if !T { println(3); } else { println(4); }
    if !small(3) { println(5); } else { println(6); }
    const L: bool = 2 > 7;
    if !L { println(7); } else { println(8); }
    println(pick(1 < 2) + pick(3 < 2));
    if !(1 < 2) { 1 } else { 0 }
}
