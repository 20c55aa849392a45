// Four running sums kept in one vector: lane k adds i * (k + 1), lane 3
// counts the passes. The lanes are then printed and added up.
fn main() -> i64 {
    let mut acc = simd_splat_i32x4(0);
    let mut i = 0;
    while i < 1000 {
        let step = vector_make_i32x4(i, i * 2, i * 3, 1);
        acc = simd_add_i32x4(acc, step);
        i = i + 1;
    }
    let mut total = 0;
    for lane in 0..4 {
        let value = simd_extract_i32x4(acc, lane);
        println(value);
        total = total + value;
    }
    total
}
