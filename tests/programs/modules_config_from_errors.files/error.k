use std::fmt;
use std::num::{ParseFloatError, ParseIntError};

#[derive(Debug)]
pub enum ConfigError {
    Int(ParseIntError),
    Float(ParseFloatError),
    BadLine { line: usize, text: String },
    BadLevel(String),
    Empty(&'static str),
}

impl fmt::Display for ConfigError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            ConfigError::Int(e) => write!(f, "integer: {}", e),
            ConfigError::Float(e) => write!(f, "float: {}", e),
            ConfigError::BadLine { line, text } => write!(f, "line {}: '{}'", line, text),
            ConfigError::BadLevel(s) => write!(f, "level '{}'", s),
            ConfigError::Empty(k) => write!(f, "empty {}", k),
        }
    }
}

impl From<ParseIntError> for ConfigError {
    fn from(e: ParseIntError) -> Self {
        ConfigError::Int(e)
    }
}

impl From<ParseFloatError> for ConfigError {
    fn from(e: ParseFloatError) -> Self {
        ConfigError::Float(e)
    }
}
