fn main() -> i64 {
    let s = "Hello, World";
    println_str(s);
    println_str(host_str_to_lowercase(s));
    println_str(host_str_to_uppercase("alpha beta"));
    println_str(host_str_concat(host_str_trim("  a "), "b"));
    println_str(host_str_replace(s, "World", "kivo"));
    println(host_str_len(s));
    println(host_str_contains(s, "World"));
    println(host_str_starts_with(s, "Hel"));
    println(host_str_ends_with(s, "x"));
    println(host_str_find(s, "World"));
    host_str_len("abc")
}
