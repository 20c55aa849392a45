use std::num::ParseIntError;

fn total(fields: &[&str]) -> Result<i64, ParseIntError> {
    let mut sum = 0;
    for f in fields {
        let n: i64 = f.trim().parse()?;
        sum += n;
    }
    Ok(sum)
}

fn main() -> Result<(), ParseIntError> {
    let good = total(&["1", " 2", "39 "])?;
    println!("good = {}", good);
    let small: u8 = "200".parse()?;
    println!("small = {}", small);
    let bad = total(&["4", "x5"])?;
    println!("bad = {}", bad);
    Ok(())
}
