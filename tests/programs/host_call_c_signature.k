// Host functions are called by their C signature: doubles travel in
// floating-point registers (an integer argument converts), a double result
// is a float value that `as` converts by value, saturating, and narrow
// results widen by their own sign. A float value prints as Rust's `{}`
// shows it.
fn main() {
    println(math_sqrt(16));
    println(math_sqrt(2));
    println(math_sqrt(-1));
    print(math_sqrt(2));
    println("");
    let big: u64 = -1i64 as u64;
    println(math_sqrt(big) as i64);
    println(math_sqrt(16) as i64);
    let r: i64 = math_pow(2, 10) as i64;
    println(r);
    println(math_hypot(3, 4) as i64);
    println(math_pi() as i64);
    println(math_sqrt(16) as i64 + 1);
    println(math_sqrt(-1) as i64);
    println(math_pow(10, 300) as i64);
    println(math_ln(0) as i64);
    println(math_pow(2, 10) as u8);
    println(math_gcd(12, 18));
    println(math_is_prime(7));
    println(math_is_prime(8));
    let m = hashmap_new();
    hashmap_insert(m, "one", 3, 1);
    println(hashmap_get(m, "one", 3));
    let missing = hashmap_get(m, "two", 3);
    println(missing);
    if missing < 0 {
        println("missing key");
    }
    println(io_flush());
}
