// Gathering results or options into one stops at the first Err or None:
// a config of `key = number` lines read through `?` inside the closures.
use std::collections::HashMap;
use std::fmt;
use std::num::ParseIntError;

#[derive(Debug)]
enum ConfigError {
    Missing(String),
    BadNumber(ParseIntError),
    Negative(i64),
}

impl fmt::Display for ConfigError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            ConfigError::Missing(k) => write!(f, "missing value for '{}'", k),
            ConfigError::BadNumber(e) => write!(f, "bad number: {}", e),
            ConfigError::Negative(n) => write!(f, "{} is negative", n),
        }
    }
}

impl From<ParseIntError> for ConfigError {
    fn from(e: ParseIntError) -> Self {
        ConfigError::BadNumber(e)
    }
}

fn parse_pairs(text: &str) -> Result<HashMap<String, i64>, ConfigError> {
    text.lines()
        .filter(|l| !l.trim().is_empty())
        .map(|l| {
            let mut parts = l.splitn(2, '=');
            let key = parts.next().unwrap().trim().to_string();
            let value = parts.next().ok_or(ConfigError::Missing(key.clone()))?;
            let n: i64 = value.trim().parse()?;
            Ok((key, n))
        })
        .collect()
}

fn sizes(text: &str) -> Result<Vec<usize>, ConfigError> {
    let nums = text.split(',').map(|s| s.trim().parse::<usize>()).collect::<Result<Vec<_>, _>>()?;
    Ok(nums)
}

fn report(text: &str) {
    match parse_pairs(text) {
        Ok(m) => {
            let mut keys: Vec<_> = m.keys().cloned().collect();
            keys.sort();
            let shown: Vec<String> = keys.iter().map(|k| format!("{}={}", k, m[k])).collect();
            println!("ok {}", shown.join(" "));
        }
        Err(e) => println!("error: {}", e),
    }
}

fn main() {
    let good: Result<Vec<i32>, ParseIntError> = "1, 2,3".split(',').map(|x| x.trim().parse::<i32>()).collect();
    println!("{:?}", good);
    let bad: Result<Vec<i32>, ParseIntError> = "1,x,3".split(',').map(|x| x.parse()).collect();
    if let Err(e) = &bad {
        println!("error: {}", e);
    }

    // The walk ends at the first Err: later elements are never made.
    let mut calls = 0;
    let squares: Result<Vec<i32>, String> = (1..10)
        .map(|i| {
            calls += 1;
            if i == 4 { Err(format!("stopped at {}", i)) } else { Ok(i * i) }
        })
        .collect();
    println!("{:?} after {} calls", squares, calls);

    report("a = 1\n\nb=22\n");
    report("a = 1\nb\n");
    report("a = 1\nb = two\n");

    println!("{:?}", sizes("3, 4,5").map(|v| v.iter().sum::<usize>()));
    if let Err(e) = sizes("3,-4") {
        println!("{}", e);
    }

    // A `?` inside the closure goes through `impl From`; a written Err is kept.
    let checked: Result<Vec<i64>, ConfigError> = "5 -2 x"
        .split(' ')
        .map(|w| {
            let n: i64 = w.parse()?;
            if n < 0 { return Err(ConfigError::Negative(n)); }
            Ok(n)
        })
        .collect();
    println!("{:?}", checked);
    let converted = "1 2 x".split(' ').map(|w| { let n: i64 = w.parse()?; Ok(n) }).collect::<Result<Vec<i64>, ConfigError>>();
    println!("{:?}", converted);

    let bytes = "7 8 9".split_whitespace().map(|w| w.parse::<u8>()).collect::<Result<Vec<u8>, _>>().unwrap();
    println!("{:?} sum={}", bytes, bytes.iter().map(|&x| x as u32).sum::<u32>());
    let floats: Result<Vec<f64>, std::num::ParseFloatError> = "1.5 2.25".split(' ').map(|s| s.parse()).collect();
    println!("{:?}", floats);
    let none_given: Vec<&str> = Vec::new();
    let empty: Result<Vec<i32>, String> = none_given.iter().map(|s| s.parse::<i32>().map_err(|e| e.to_string())).collect();
    println!("{:?}", empty);

    let halves: Option<Vec<i32>> = vec![2, 4, 6].iter().map(|&x| if x % 2 == 0 { Some(x / 2) } else { None }).collect();
    let odd: Option<Vec<i32>> = vec![2, 3, 6].iter().map(|&x| if x % 2 == 0 { Some(x / 2) } else { None }).collect();
    println!("{:?} {:?}", halves, odd);
    let word: Option<String> = vec!['h', 'i'].into_iter().map(|c| if c.is_alphabetic() { Some(c.to_ascii_uppercase()) } else { None }).collect();
    println!("{:?}", word);
    let names: Result<Vec<String>, String> = vec!["ann", "bo", ""]
        .into_iter()
        .map(|s| if s.is_empty() { Err("empty name".to_string()) } else { Ok(s.to_uppercase()) })
        .collect();
    println!("{:?}", names);

    // Walking results one by one keeps the Ok values and passes the rest.
    let kept: Vec<i32> = ["1", "2", "x", "4"].iter().flat_map(|s| s.parse::<i32>()).collect();
    let results: Vec<Result<i32, String>> = vec![Ok(5), Err("no".to_string()), Ok(7)];
    let flat: Vec<i32> = results.into_iter().flatten().collect();
    println!("{:?} {:?}", kept, flat);
}
