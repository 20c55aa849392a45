// A config read line by line: each field takes the number its own type
// names (`cfg.workers = value.parse()?`), errors pass through `?` and
// `map_err`, with `impl From` used as a function.
use std::fmt;
use std::num::ParseIntError;

#[derive(Debug)]
enum ConfigError {
    BadNumber(ParseIntError),
    BadRatio(String),
    UnknownKey(String),
}

impl From<ParseIntError> for ConfigError {
    fn from(e: ParseIntError) -> Self {
        ConfigError::BadNumber(e)
    }
}

impl fmt::Display for ConfigError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            ConfigError::BadNumber(e) => write!(f, "bad number ({})", e),
            ConfigError::BadRatio(r) => write!(f, "bad ratio '{}'", r),
            ConfigError::UnknownKey(k) => write!(f, "unknown key '{}'", k),
        }
    }
}

#[derive(Debug)]
struct Config {
    workers: u32,
    retries: i8,
    ratio: f64,
    verbose: bool,
}

fn port(text: &str) -> Result<u16, ConfigError> {
    text.trim().parse::<u16>().map_err(ConfigError::from)
}

fn load(text: &str) -> Result<Config, ConfigError> {
    let mut cfg = Config { workers: 1, retries: 0, ratio: 0.5, verbose: false };
    for line in text.lines() {
        let (key, value) = match line.split_once('=') {
            Some((k, v)) => (k.trim(), v.trim()),
            None => continue,
        };
        match key {
            "workers" => cfg.workers = value.parse()?,
            "retries" => cfg.retries = value.parse()?,
            "ratio" => cfg.ratio = value.parse().map_err(|_| ConfigError::BadRatio(value.to_string()))?,
            "verbose" => cfg.verbose = value == "true",
            "limit" => cfg.workers = value.parse().unwrap_or(4),
            other => return Err(ConfigError::UnknownKey(other.to_string())),
        }
    }
    Ok(cfg)
}

fn main() {
    let inputs = [
        "workers = 8\nratio = 0.25\nverbose = true",
        "retries = -3\nverbose = maybe\nlimit = none",
        "workers = -1",
        "retries = 300",
        "ratio = half",
        "colour = red",
    ];
    for text in inputs.iter() {
        match load(text) {
            Ok(cfg) => println!("{:?} total {}", cfg, cfg.workers as f64 * cfg.ratio + cfg.retries as f64),
            Err(e) => println!("error: {}", e),
        }
    }
    println!("{:?} {:?}", port(" 8080"), port("70000"));
}
