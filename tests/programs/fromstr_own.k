// A type of the program's own read by `parse` through its `impl FromStr`,
// whose `from_str` reads the number inside with `parse` of its own.
use std::str::FromStr;

#[derive(Debug, PartialEq)]
struct Celsius(i64);

impl FromStr for Celsius {
    type Err = std::num::ParseIntError;
    fn from_str(s: &str) -> Result<Self, Self::Err> {
        match s.trim_end_matches('C').parse::<i64>() {
            Ok(v) => Ok(Celsius(v)),
            Err(e) => Err(e),
        }
    }
}

#[derive(Debug)]
struct Level { v: u8 }

impl FromStr for Level {
    type Err = String;
    fn from_str(s: &str) -> Result<Level, String> {
        match s.parse::<u8>() {
            Ok(v) => Ok(Level { v: v.wrapping_add(200) }),
            Err(_) => Err(format!("bad level {}", s)),
        }
    }
}

fn main() {
    let c = "3C".parse::<Celsius>().unwrap();
    let d: Celsius = "-40".parse().unwrap();
    println!("{:?} {:?} {}", c, d, "x".parse::<Celsius>().is_err());
    let l: Level = "100".parse().unwrap();
    println!("{}", l.v);
    match "300".parse::<Level>() {
        Ok(l) => println!("{}", l.v),
        Err(e) => println!("{}", e),
    }
    let all: Vec<Level> = "1 2 3".split(' ').map(|w| w.parse().unwrap()).collect();
    println!("{:?}", all);
}
