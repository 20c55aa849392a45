// A host string is printed as text, then given back to the tracked allocator.
fn main() -> i64 {
    let s = host_str_to_uppercase("linked and freed");
    println_str(s);
    let n = host_str_len(s);
    free(s);
    n
}
