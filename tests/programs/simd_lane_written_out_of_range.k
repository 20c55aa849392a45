fn main() -> i64 {
    let v = simd_splat_i32x4(7);
    simd_extract_i32x4(v, 4)
}
