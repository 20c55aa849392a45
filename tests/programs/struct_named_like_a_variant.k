// A struct that shares its name with an enum's variant (the variant wraps
// it, as in `Shape::Circle(Circle)`): the bare name is the struct, the
// variant is written with its enum's path.
use std::collections::HashMap;

#[derive(Debug, Clone)]
struct Circle {
    r: f64,
}

#[derive(Debug, Clone)]
struct Square {
    side: f64,
}

#[derive(Debug)]
enum Shape {
    Circle(Circle),
    Square(Square),
}

fn area(s: &Shape) -> f64 {
    match s {
        Shape::Circle(Circle { r }) => 3.0 * r * r,
        Shape::Square(q) => q.side * q.side,
    }
}

enum Error {
    Config(String),
    Io,
}

struct Config {
    map: HashMap<String, i32>,
}

impl Config {
    fn parse(text: &str) -> Result<Config, Error> {
        let mut map = HashMap::new();
        for (i, word) in text.split(' ').enumerate() {
            if word.is_empty() {
                return Err(Error::Config(format!("empty word {}", i)));
            }
            map.insert(word.to_string(), i as i32);
        }
        Ok(Config { map })
    }
}

fn main() {
    let c = Circle { r: 2.0 };
    let q = Square { side: 3.0 };
    let shapes = vec![Shape::Circle(c.clone()), Shape::Square(q)];
    for s in &shapes {
        println!("{:?} {}", s, area(s));
    }
    println!("{:?}", c);
    for text in ["a b c", "a  b"] {
        match Config::parse(text) {
            Ok(cfg) => println!("{} words, b at {:?}", cfg.map.len(), cfg.map.get("b")),
            Err(Error::Config(m)) => println!("config: {}", m),
            Err(Error::Io) => println!("io"),
        }
    }
}
