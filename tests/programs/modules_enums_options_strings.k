// A program over two files, as a Rust user writes one: a module with a
// struct a function returns, enums matched with assigning arms, options and
// results whose payloads print as what they hold, tuple fields, text built
// with push_str and +=.
mod geometry;
use geometry::{Point, manhattan};

#[derive(Debug, Clone, Copy, PartialEq)]
enum Dir { N, E, S, W }

fn turn(d: Dir) -> Dir {
    match d {
        Dir::N => Dir::E,
        Dir::E => Dir::S,
        Dir::S => Dir::W,
        Dir::W => Dir::N,
    }
}

fn step(p: &mut Point, d: Dir) {
    match d {
        Dir::N => p.y += 1,
        Dir::E => p.x += 1,
        Dir::S => p.y -= 1,
        Dir::W => p.x -= 1,
    }
}

fn divide(a: i64, b: i64) -> Option<i64> {
    if b == 0 { None } else { Some(a / b) }
}

fn parse_num(s: &str) -> Result<i64, String> {
    if s == "42" { Ok(42) } else { Err(format!("bad number: {}", s)) }
}

fn main() {
    let mut p = geometry::origin();
    let mut d = Dir::N;
    for i in 0..10 {
        step(&mut p, d);
        if i % 3 == 2 {
            d = turn(d);
        }
    }
    println!("({}, {}) dist {}", p.x, p.y, manhattan(&p, &Point { x: 0, y: 0 }));
    match divide(10, 3) {
        Some(q) => println!("q = {}", q),
        None => println!("none"),
    }
    if let None = divide(1, 0) {
        println!("div by zero");
    }
    match parse_num("x7") {
        Ok(n) => println!("n = {}", n),
        Err(e) => println!("error: {}", e),
    }
    let t = (3, "three", true);
    println!("{} {} {}", t.0, t.1, t.2);
    let word = "hello";
    let shout = word.to_uppercase();
    println!("{} {} {}", shout, word.len(), shout == "HELLO");
    let n = 7;
    let kind = match n {
        0 => "zero",
        1..=5 => "small",
        _ if n % 2 == 1 => "odd",
        _ => "even",
    };
    println!("{}", kind);
    let mut s = String::new();
    for i in 0..3 {
        s.push_str(&i.to_string());
        s += "-";
    }
    println!("{}", s);
}
