// `println` without the `!` prints one value: further arguments would be
// dropped unprinted, so the compile stops at each such call.
fn main() -> i64 {
    println(1, 2, 3);
    let n = 5;
    println("total", n);
    let s = "hello";
    println(s);
    println(n, "x");
    println("");
    0
}
