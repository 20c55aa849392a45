fn main() -> i64 {
    println(math_lcm(4, 6));
    println(math_next_prime(13));
    math_gcd(12, 18)
}
