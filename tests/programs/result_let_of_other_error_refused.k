// A closure whose `?` fails with a ParseIntError, bound where an AppError
// is declared: the error would be read as the other type.
use std::num::ParseIntError;

#[derive(Debug)]
enum AppError {
    Parse(ParseIntError),
}

impl From<ParseIntError> for AppError {
    fn from(e: ParseIntError) -> Self {
        AppError::Parse(e)
    }
}

fn main() {
    let double = |w: &str| {
        let n: i64 = w.parse()?;
        Ok(n * 2)
    };
    let r: Result<i64, AppError> = double("x");
    println!("{:?}", r);
}
