fn find(n: i64) -> Option<i64> { if n > 0 { Some(n * 2) } else { None } }
fn get(n: i64) -> Option<i64> { if n > 0 { Option::Some(n) } else { Option::None } }
fn half(n: i64) -> Result<i64, i64> { if n % 2 == 0 { Result::Ok(n / 2) } else { Result::Err(n) } }
fn quarter(n: i64) -> Result<i64, i64> { let h = half(n)?; half(h) }
fn main() -> i64 {
    let mut total = 0;
    if let Some(v) = find(4) { total = total + v; } else { total = total + 1000; }
    if let Some(v) = find(-1) { total = total + v; } else { total = total + 100; }
    println(total);
    println(match find(0) { Some(v) => v, None => -1 });
    println(match get(5) { Option::Some(v) => v, Option::None => -1 });
    println(match get(-5) { Option::Some(v) => v, Option::None => -1 });
    let q = quarter(12);
    println(host_result_is_ok(q));
    println(host_result_get_data(q));
    let e = quarter(6);
    println(host_result_is_ok(e));
    println(host_result_get_data(e));
    match Some(total) { Some(v) if v > 100 => v, _ => 0 }
}
