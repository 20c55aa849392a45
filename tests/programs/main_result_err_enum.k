#[derive(Debug)]
enum AppError { NotFound(String), Bad(i64) }

fn find(n: i64) -> Result<i64, AppError> {
    if n > 3 { Err(AppError::NotFound(format!("item {}", n))) } else { Ok(n * 2) }
}

fn main() -> Result<(), AppError> {
    let a = find(1)?;
    println!("a = {}", a);
    let b = find(5)?;
    println!("b = {}", b);
    Ok(())
}
