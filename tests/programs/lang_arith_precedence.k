fn main() -> i64 {
    let a = 7;
    let b = 3;
    println(a + b * 2);
    println((a + b) * 2);
    println(a - b - 1);
    println(a / b);
    println(-a / b);
    println(a % b);
    println(-a % b);
    println(1 << 4 | 3);
    println(a & b ^ 1);
    println(100 - 2 * 3 * 4 + 10 / 3);
    println(-(a - 10));
    a * b
}
