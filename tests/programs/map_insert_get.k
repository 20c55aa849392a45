// A map of squares: inserted keys come back, a replaced key gives its last value.
fn main() -> i64 {
    let m = map_new();
    let mut k = 0;
    while k < 20 {
        map_insert(m, k, k * k);
        k += 1;
    }
    map_insert(m, 3, 1000);
    println(map_get(m, 7));
    println(map_get(m, 3));
    map_get(m, 19) - map_get(m, 18)
}
