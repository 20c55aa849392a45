// Addresses the guarded allocator never handed out are refused without a
// read below them: releases do nothing, resizes and bounds checks give 0.
fn main() -> i64 {
    runtime_free_bulletproof(4096);
    runtime_free_bulletproof(1);
    println(runtime_realloc_bulletproof(4096, 8));
    println(runtime_array_bounds_check(4096, 0, 1));
    let p = runtime_malloc_bulletproof(16);
    runtime_free_bulletproof(p + 8);
    println(runtime_array_bounds_check(p, 1, 8) - p);
    runtime_free_bulletproof(p);
    runtime_free_bulletproof(p);
    println(runtime_array_bounds_check(p, 0, 1));
    0
}
