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
