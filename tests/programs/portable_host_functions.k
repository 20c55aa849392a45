// Host functions of the portable families (strings, characters, maths,
// vectors, maps, arrays and the console), as WebAssembly programs have them.
fn main() -> i64 {
    println(7);
    println_str(host_str_to_uppercase("déjà vu, straße"));
    println_str(host_str_to_lowercase("ÉCOLE ÀÖ"));
    println(host_str_len("ÿes"));
    println(char_is_alphabetic(233));
    println(char_is_uppercase(201));
    println(char_to_uppercase(255));
    println(math_gcd(84, 36));
    let mut v = vec_new(1);
    v = vec_push(v, 30);
    v = vec_push(v, 12);
    let m = map_new();
    map_insert(m, 5, vec_get(v, 0));
    map_get(m, 5) + vec_get(v, 1)
}
