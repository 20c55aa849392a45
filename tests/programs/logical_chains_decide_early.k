// `||` and `&&` chains skip the terms after the one that decides, also in
// chains that mix plain comparisons with calls; a chain of plain terms gives
// the same truth value computed without branches.
fn noisy(tag: i64, v: bool) -> bool {
    println(tag);
    v
}

fn main() -> i64 {
    let x = 3;
    let y = 7;
    let t = true;
    let f = false;
    let any = x == 1 || x == 2 || x == 3 || x == 4;
    let all = x < y && y < 10 && x != y && t;
    let none = x == 1 || y == 1 || f || !t;
    let mixed = x == 1 || !(y > 3 && x > 5) && f;
    if any { println(1); } else { println(0); }
    if all { println(1); } else { println(0); }
    if none { println(1); } else { println(0); }
    if mixed { println(1); } else { println(0); }
    if x == 3 || noisy(1, true) || noisy(2, true) { println(10); }
    if x == 0 || noisy(3, false) || x == 3 || noisy(4, true) { println(11); }
    if x == 3 && y == 7 && noisy(5, false) && noisy(6, true) { println(12); } else { println(13); }
    if f && noisy(7, true) { println(14); }
    let counted = x > 0 && y > 0 && x + y == 10;
    if counted { println(1); } else { println(0); }
    0
}
