// `?` converts an error through the `From` impl of the function's error
// type, and several `impl From<..>` for one type each answer their own
// argument type.
use std::fmt;
use std::num::ParseIntError;

#[derive(Debug)]
struct ConfigError {
    line: usize,
}

#[derive(Debug)]
enum AppError {
    BadNumber(ParseIntError),
    Config(ConfigError),
    Other(String),
    Code(i64),
    Negative(i64),
}

impl fmt::Display for AppError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            AppError::BadNumber(e) => write!(f, "bad number: {}", e),
            AppError::Other(msg) => write!(f, "{}", msg),
            AppError::Config(c) => write!(f, "config error on line {}", c.line),
            AppError::Code(c) => write!(f, "exit code {}", c),
            AppError::Negative(n) => write!(f, "negative value: {}", n),
        }
    }
}

impl From<ParseIntError> for AppError {
    fn from(e: ParseIntError) -> Self {
        AppError::BadNumber(e)
    }
}

impl From<ConfigError> for AppError {
    fn from(e: ConfigError) -> Self {
        AppError::Config(e)
    }
}

impl From<String> for AppError {
    fn from(msg: String) -> Self {
        AppError::Other(msg)
    }
}

impl From<i64> for AppError {
    fn from(code: i64) -> Self {
        AppError::Code(code)
    }
}

fn check_line(n: usize, text: &str) -> Result<(), ConfigError> {
    if text.contains('=') { Ok(()) } else { Err(ConfigError { line: n }) }
}

fn parse_positive(s: &str) -> Result<i64, AppError> {
    let n: i64 = s.trim().parse()?;
    if n < 0 {
        return Err(AppError::Negative(n));
    }
    Ok(n)
}

fn load(lines: &[&str]) -> Result<i64, AppError> {
    if lines.is_empty() {
        return Err(format!("no lines").into());
    }
    let mut total = 0;
    for (i, line) in lines.iter().enumerate() {
        check_line(i + 1, line)?;
        let value = line.split('=').nth(1).unwrap_or("");
        total += parse_positive(value)?;
    }
    Ok(total)
}

fn main() {
    for input in ["42", " 7 ", "-3", "abc"] {
        match parse_positive(input) {
            Ok(n) => println!("ok {}", n),
            Err(e) => println!("error: {}", e),
        }
    }
    println!("{:?}", load(&["a=1", "b=2", "c=3"]).unwrap());
    for lines in [vec!["a=1", "b"], vec!["a=x"], vec!["a=5", "b=-2"], vec![]] {
        match load(&lines) {
            Ok(t) => println!("total {}", t),
            Err(e) => println!("failed: {} ({:?})", e, e),
        }
    }
    let parsed: Result<u8, _> = "300".parse::<u8>();
    println!("{:?}", parsed);
    if let Err(e) = "".parse::<i32>() {
        println!("{:?} / {}", AppError::from(e), AppError::from(String::from("plain text")));
    }
    let from_code = AppError::from(3);
    let from_config = AppError::from(ConfigError { line: 9 });
    println!("{} / {}", from_code, from_config);
    println!("{:?}", from_config);
    let mixed: Vec<AppError> = vec![String::from("disk full").into(), 70.into(), ConfigError { line: 4 }.into()];
    for e in &mixed {
        println!("{}", e);
    }
}
