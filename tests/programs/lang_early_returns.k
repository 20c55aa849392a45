fn first_even(n: i64) -> Option<i64> {
    let mut i = 1;
    while i <= n {
        if i % 2 == 0 { return Some(i); }
        i = i + 1;
    }
    None
}
fn code(x: i64) -> i64 {
    match x {
        0 => { return 100; },
        1 => 1,
        _ => { let y = x * 2; y + 1 }
    }
}
fn total(n: i64) -> Result<i64, i64> {
    if n < 0 { return Err(n); }
    Ok(n * 2)
}
fn chain(a: i64, b: i64) -> Result<i64, i64> { Ok(total(a)? + total(b)?) }
fn main() -> i64 {
    if let Some(v) = first_even(5) { println(v); }
    if let Some(v) = first_even(1) { println(v); } else { println(-1); }
    println(code(0));
    println(code(1));
    println(code(4));
    let r = chain(2, 3);
    println(host_result_get_data(r));
    let e = chain(2, -3);
    println(host_result_is_ok(e));
    println(host_result_get_data(e));
    let mut hits = 0;
    for i in 0..6 {
        match i % 3 { 0 => { hits = hits + 1; }, _ => {} }
    }
    hits
}
