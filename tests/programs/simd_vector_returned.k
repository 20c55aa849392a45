// Vectors made in one function and used in its caller keep their lanes,
// whether returned at once, through a variable or from a branch.
fn mk(x: i64) -> i64 {
    simd_splat_i32x4(x)
}

fn ramp(base: i64) -> i64 {
    let v = vector_make_i32x4(base, base + 1, base + 2, base + 3);
    v
}

fn pick(wide: bool) -> i64 {
    if wide {
        return simd_splat_i64x2(5000000000);
    }
    simd_splat_i64x2(7)
}

fn main() -> i64 {
    println!("{}", simd_extract_i32x4(mk(5), 0));
    let a = ramp(10);
    let b = ramp(100);
    let sum = simd_add_i32x4(a, b);
    for lane in 0..4 {
        println!("{} {}", simd_extract_i32x4(a, lane), simd_extract_i32x4(sum, lane));
    }
    println!("{} {}", simd_extract_i64x2(pick(true), 1), simd_extract_i64x2(pick(false), 0));
    simd_extract_i32x4(mk(9), 3)
}
