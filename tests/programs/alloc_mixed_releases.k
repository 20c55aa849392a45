// The program's own malloc and free share the runtime's tracked allocator:
// a block from either side may be released by the other, and malloc(0) is
// 0, which free takes as nothing to release.
fn main() -> i64 {
    let a = malloc(24);
    runtime_free(a);
    let b = runtime_malloc(16);
    free(b);
    let s = host_str_concat("mixed", " releases");
    println_str(s);
    free(s);
    let none = malloc(0);
    println(none);
    free(none);
    println("done");
    0
}
