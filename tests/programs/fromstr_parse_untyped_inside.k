// Inside a type's own `from_str`, a `parse` whose number type nothing
// writes is refused: the result the function declares is the type itself,
// and reading it there would call this `from_str` without end.
use std::str::FromStr;

struct Celsius(i64);

impl FromStr for Celsius {
    type Err = std::num::ParseIntError;
    fn from_str(s: &str) -> Result<Self, Self::Err> {
        match s.parse() {
            Ok(v) => Ok(Celsius(v)),
            Err(e) => Err(e),
        }
    }
}

fn main() {
    let c: Celsius = "3".parse().unwrap();
    println!("{}", c.0);
}
