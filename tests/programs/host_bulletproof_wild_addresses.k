// Addresses the guarded allocator never handed out are refused without a
// read below them: releases do nothing, resizes and bounds checks give 0.
// The wild addresses come from a function: a number written where an
// address is taken is refused before the program runs.
fn wild(address: i64) -> i64 {
    address
}

fn main() -> i64 {
    runtime_free_bulletproof(wild(4096));
    runtime_free_bulletproof(wild(1));
    println(runtime_realloc_bulletproof(wild(4096), 8));
    println(runtime_array_bounds_check(wild(4096), 0, 1));
    let p = runtime_malloc_bulletproof(16);
    runtime_free_bulletproof(p + 8);
    println(runtime_array_bounds_check(p, 1, 8) - p);
    runtime_free_bulletproof(p);
    runtime_free_bulletproof(p);
    println(runtime_array_bounds_check(p, 0, 1));
    0
}
