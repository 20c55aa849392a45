fn half(x: i64) -> Result<i64, i64> {
    if x % 2 == 0 { return Ok(x / 2); }
    Err(x)
}
fn twice(x: i64) -> Result<i64, i64> {
    let h = half(x)?;
    let q = half(h)?;
    Ok(q)
}
fn main() -> i64 {
    let r = twice(12);
    let e = twice(6);
    host_result_get_data(r) * 100 + host_result_get_data(e)
}
