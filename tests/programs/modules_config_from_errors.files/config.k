use crate::error::ConfigError;

#[derive(Debug, Clone, Copy, PartialEq)]
pub enum Level {
    Info,
    Warn,
    Debug,
}

impl Default for Level {
    fn default() -> Self {
        Level::Info
    }
}

pub struct Config {
    pub name: String,
    pub workers: u32,
    pub level: Level,
    pub ratio: f64,
}

pub fn level_of(s: &str) -> Option<Level> {
    match s {
        "info" => Some(Level::Info),
        "warn" => Some(Level::Warn),
        "debug" => Some(Level::Debug),
        _ => None,
    }
}

pub fn parse(text: &str) -> Result<Config, ConfigError> {
    let mut cfg = Config { name: String::from("anon"), workers: 1, level: Level::Info, ratio: 1.0 };
    for (i, line) in text.lines().enumerate() {
        let (key, value) = line.split_once('=').ok_or(ConfigError::BadLine { line: i + 1, text: line.to_string() })?;
        match key.trim() {
            "name" => {
                if value.is_empty() {
                    return Err(ConfigError::Empty("name"));
                }
                cfg.name = value.to_string();
            }
            "workers" => cfg.workers = value.parse::<u32>()?,
            "level" => cfg.level = level_of(value).ok_or_else(|| ConfigError::BadLevel(value.to_string()))?,
            "ratio" => cfg.ratio = value.parse::<f64>()?,
            _ => return Err(ConfigError::BadLine { line: i + 1, text: line.to_string() }),
        }
    }
    Ok(cfg)
}
