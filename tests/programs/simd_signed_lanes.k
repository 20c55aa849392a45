// Lanes of the 32-bit families are `i32`: a negative lane reads back
// negative, whichever operation made it.
fn main() {
    let n = simd_splat_i32x4(-5);
    let m = vector_make_i32x4(-1, 2, -300000, 4);
    let s = simd_add_i32x4(n, m);
    let d = simd_sub_i32x4(m, simd_splat_i32x4(2147483647));
    let w = simd_insert_i32x4(m, -7, 3);
    let cases = [
        simd_extract_i32x4(n, 2),
        vector_get_i32x4(m, 0),
        vector_get_i32x4(m, 2),
        simd_extract_i32x4(s, 2),
        simd_extract_i32x4(d, 1),
        simd_extract_i32x4(w, 3),
    ];
    for c in cases {
        println!("{}", c);
    }
}
