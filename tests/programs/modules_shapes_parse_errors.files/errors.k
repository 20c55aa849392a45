use std::fmt;
use std::num::ParseFloatError;

#[derive(Debug)]
pub enum AppError {
    BadNumber(String),
    UnknownShape(String),
    Negative(f64),
    MissingField(&'static str),
    Empty,
}

impl fmt::Display for AppError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            AppError::BadNumber(s) => write!(f, "bad number: {}", s),
            AppError::UnknownShape(s) => write!(f, "unknown shape '{}'", s),
            AppError::Negative(v) => write!(f, "negative size {}", v),
            AppError::MissingField(n) => write!(f, "missing {}", n),
            AppError::Empty => write!(f, "no shapes"),
        }
    }
}

impl From<ParseFloatError> for AppError {
    fn from(e: ParseFloatError) -> Self {
        AppError::BadNumber(e.to_string())
    }
}
