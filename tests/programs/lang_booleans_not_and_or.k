fn main() -> i64 {
    let t = true;
    let f = false;
    println(t && !f);
    println(t || f);
    println(!t || f);
    let x = 5;
    println(x > 3 && x < 10);
    println(!(x > 3));
    if !(x == 5) { 1 } else { 2 }
}
