use std::error::Error;
fn main() -> Result<(), Box<dyn Error>> {
    let n: i64 = "12".parse()?;
    println!("n = {}", n);
    let m: i64 = "x1".parse()?;
    println!("m = {}", m);
    Ok(())
}
