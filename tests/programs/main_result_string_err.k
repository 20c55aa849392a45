fn check(n: i64) -> Result<i64, String> {
    if n < 0 { return Err(format!("negative: {}", n)); }
    Ok(n)
}
fn main() -> Result<(), String> {
    println!("start");
    let v = check(4)?;
    println!("v = {}", v);
    check(-2)?;
    println!("unreachable");
    Ok(())
}
