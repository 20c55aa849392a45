fn main() -> i64 {
    let z = 0;
    7 / z
}
