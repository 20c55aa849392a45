fn main() -> i64 {
    println_str(host_str_to_uppercase("straße"));
    0
}
