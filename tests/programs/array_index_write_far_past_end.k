// A write far past the end never reaches the allocator's memory.
fn main() -> i64 {
    let mut a = [0; 4];
    a[1] = 7;
    println(a[1]);
    let far = 1000;
    a[far] = 9;
    println(a[0]);
    0
}
