// `?` followed by more of the chain: what it hands on is used further.
use std::collections::HashMap;
use std::num::ParseIntError;

struct Config { limits: HashMap<String, Vec<u32>> }

impl Config {
    fn first_limit(&self, key: &str) -> Option<u32> {
        let found = *self.limits.get(key)?.first()?;
        Some(found * 10)
    }
    fn largest_plus_one(&self, key: &str) -> Option<u32> {
        Some(*self.limits.get(key)?.iter().max()? + 1)
    }
}

fn second_word_doubled(line: &str) -> Option<i64> {
    let mut words = line.split_whitespace();
    words.next()?;
    Some(words.next()?.parse::<i64>().ok()? * 2)
}

fn absolute_sum(a: &str, b: &str) -> Result<i64, ParseIntError> {
    Ok(a.trim().parse::<i64>()?.abs() + b.trim().parse::<i64>()?.abs())
}

fn main() {
    let mut limits = HashMap::new();
    limits.insert("cpu".to_string(), vec![4, 8]);
    limits.insert("disk".to_string(), vec![]);
    let config = Config { limits };
    println!("{:?} {:?} {:?}", config.first_limit("cpu"), config.first_limit("disk"), config.first_limit("net"));
    println!("{:?} {:?}", config.largest_plus_one("cpu"), config.largest_plus_one("disk"));
    for line in ["move 21", "move", "move x", "jump -4 left"] {
        println!("{:?} -> {:?}", line, second_word_doubled(line));
    }
    println!("{:?}", absolute_sum(" -3", "4 "));
    match absolute_sum("7", "seven") {
        Ok(v) => println!("sum {}", v),
        Err(e) => println!("error: {}", e),
    }
}
