fn halve(n: i64) -> Result<i64, String> {
    if n % 2 != 0 { Err(format!("{} is odd", n)) } else { Ok(n / 2) }
}
fn main() -> Result<(), String> {
    let mut n = 40;
    while n > 5 {
        n = halve(n)?;
        println!("n = {}", n);
    }
    Ok(())
}
