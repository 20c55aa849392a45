// (x + 1)^2 for four values at once in float lanes, then the generic
// operations with their lane type and lane count given as type arguments.
fn main() -> i64 {
    let x = vector_make_f32x4(1, 2, 3, 4);
    let y = simd_add_f32x4(x, simd_splat_f32x4(1));
    let squares = simd_mul_f32x4(y, y);
    for lane in 0..4 {
        println(simd_extract_f32x4(squares, lane));
    }
    let a = simd::splat::<f32>(3);
    println(simd::extract::<f32>(simd::mul::<f32>(a, a), 0));
    let wide = simd::splat::<i64, 2>(5000000000);
    let doubled = simd::add::<i64, 2>(wide, wide);
    println(simd::extract::<i64, 2>(doubled, 1));
    simd::is_supported() + simd::optimal_size()
}
