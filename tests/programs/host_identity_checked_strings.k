fn main() -> i64 {
    init_global_identity_context("reader", 1);
    println(identity_host_str_to_uppercase("abc"));
    println(identity_host_str_len("abcd"));
    init_global_identity_context("writer", 2);
    println_str(identity_host_str_to_uppercase("abc"));
    println(identity_host_str_len("abcd"));
    reset_global_identity_context();
    println_str(identity_host_str_concat("ab", "cd"));
    identity_host_str_len("abc")
}
