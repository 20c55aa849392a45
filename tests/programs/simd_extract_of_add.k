fn main() -> i64 {
    simd_extract_i32x4(simd_add_i32x4(simd_splat_i32x4(3), simd_splat_i32x4(4)), 2)
}
