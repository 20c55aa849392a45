fn main() -> Result<(), std::num::ParseIntError> {
    let a: u8 = "255".parse()?;
    println!("a = {}", a);
    let b: u8 = "256".parse()?;
    println!("b = {}", b);
    Ok(())
}
