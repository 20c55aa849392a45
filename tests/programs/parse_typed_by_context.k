// `parse()` without a type argument reads the type its place declares:
// an enum variant's field, a struct field, a parameter, the function's
// result, or a `let`.
use std::num::ParseIntError;

enum Token {
    Num(f64),
    Count(i32),
}

struct Reading {
    label: String,
    value: f64,
    samples: u32,
}

fn doubled(x: f64) -> f64 { x * 2.0 }

fn parse_count(s: &str) -> Result<i32, ParseIntError> {
    s.parse()
}

fn parse_level(s: &str) -> Result<i64, String> {
    s.trim().parse().map_err(|_| format!("bad level {}", s))
}

fn code(s: &str) -> Result<i32, String> {
    let n: i32 = s[1..].parse().map_err(|_| format!("bad number in {}", s))?;
    Ok(n * 2)
}

fn show(t: &Token) -> String {
    match t {
        Token::Num(x) => format!("num {}", x),
        Token::Count(n) => format!("count {}", n),
    }
}

fn main() {
    let text = "2.5".to_string();
    println!("{}", show(&Token::Num(text.parse().unwrap())));
    println!("{}", show(&Token::Count("7".parse().unwrap())));
    let r = Reading { label: "temp".to_string(), value: "21.75".parse().unwrap(), samples: "12".parse().unwrap() };
    println!("{} {} {}", r.label, r.value, r.samples);
    println!("{}", doubled("1.25".parse().unwrap()));
    for s in ["77", "7x"] {
        match parse_count(s) {
            Ok(v) => println!("count {}", v),
            Err(_) => println!("not a count: {}", s),
        }
    }
    println!("{} {}", parse_level(" 5 ").unwrap(), parse_level("high").unwrap_err());
    match code("x21") { Ok(v) => println!("{}", v), Err(e) => println!("{}", e) }
    match code("xq") { Ok(v) => println!("{}", v), Err(e) => println!("{}", e) }
    match "3.25".parse::<f64>() {
        Ok(x) => println!("{}", x + 1.0),
        Err(_) => println!("no"),
    }
    if let Ok(x) = "abc".parse::<f64>() {
        println!("{}", x);
    } else {
        println!("not a float");
    }
    println!("{}", " 42 ".trim().parse::<usize>().unwrap() + 1);
    let maybe: Option<f64> = "0.5".parse().ok();
    println!("{}", maybe.unwrap_or(0.0) * 3.0);
    // Closures lowered for a typed `let` read its type (a vector's element).
    let nums: Vec<i32> = "4,5,6".split(',').map(|x| x.parse().unwrap()).collect();
    println!("{}", nums.iter().sum::<i32>());
    let total: f64 = ["0.5", "x", "1.25"].iter().filter_map(|s| s.parse().ok()).sum();
    println!("{}", total);
    // A number the type cannot hold is an error, as Rust's parse gives.
    for text in ["127", "128", "-129", "", "9x"] {
        match text.parse::<i8>() {
            Ok(x) => println!("i8 {}", x),
            Err(e) => println!("i8 error: {}", e),
        }
    }
    for text in ["4294967295", "4294967296", "-1"] {
        let r: Result<u32, _> = text.parse();
        match r {
            Ok(x) => println!("u32 {}", x),
            Err(e) => println!("u32 error: {}", e),
        }
    }
}
