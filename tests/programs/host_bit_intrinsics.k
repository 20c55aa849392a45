fn main() -> i64 {
    println(intrinsic_tzcnt_u64(8));
    println(intrinsic_rotl_u64(1, 65));
    println(intrinsic_bsr_u64(1024));
    intrinsic_popcnt_u64(7)
}
