// A lane index computed at run time outside the vector stops the program.
fn lane_of(n: i64) -> i64 {
    n * 2
}

fn main() -> i64 {
    let v = vector_make_i32x4(1, 2, 3, 4);
    println!("{}", simd_extract_i32x4(v, lane_of(1)));
    println!("{}", simd_extract_i32x4(v, lane_of(2)));
    0
}
