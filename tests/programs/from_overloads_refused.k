// A parse error is held as its message, so `From<String>` and
// `From<ParseIntError>` on one type cannot be told apart by the value.
use std::num::ParseIntError;

#[derive(Debug)]
enum ConfigError {
    Missing(String),
    BadNumber(ParseIntError),
}

impl From<String> for ConfigError {
    fn from(key: String) -> Self {
        ConfigError::Missing(key)
    }
}

impl From<ParseIntError> for ConfigError {
    fn from(e: ParseIntError) -> Self {
        ConfigError::BadNumber(e)
    }
}

fn port(text: &str) -> Result<u16, ConfigError> {
    let n: u16 = text.parse()?;
    Ok(n)
}

fn main() {
    println!("{:?}", port("80x"));
}
