#[derive(Debug)]
struct ConfigError {
    line: i64,
    reason: String,
}

fn parse_line(n: i64, text: &str) -> Result<i64, ConfigError> {
    match text.parse::<i64>() {
        Ok(v) => Ok(v),
        Err(_) => Err(ConfigError { line: n, reason: format!("not a number: {}", text) }),
    }
}

fn main() -> Result<(), ConfigError> {
    let lines = vec!["10", "20", "x3"];
    let mut total = 0;
    for (i, l) in lines.iter().enumerate() {
        total += parse_line(i as i64 + 1, l)?;
        println!("total so far {}", total);
    }
    println!("total {}", total);
    Ok(())
}
