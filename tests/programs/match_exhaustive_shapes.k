use std::cmp::Ordering;

#[derive(Clone, Copy)]
enum Shape {
    Circle(i64),
    Square { side: i64 },
    Dot,
}

enum Light {
    Red,
    Amber,
    Green,
}

impl Light {
    fn next(&self) -> Light {
        match self {
            Self::Red => Light::Green,
            Light::Amber => Light::Red,
            &Light::Green => Light::Amber,
        }
    }
    fn code(&self) -> i64 {
        match *self {
            Light::Red | Light::Amber => 1,
            Light::Green => 2,
        }
    }
}

fn area(s: &Shape) -> i64 {
    match s {
        Shape::Circle(r) if *r < 0 => 0,
        Shape::Circle(r) => 3 * r * r,
        Shape::Square { side } => side * side,
        Shape::Dot => 0,
    }
}

fn flags(o: Option<bool>) -> &'static str {
    match o {
        Some(true) => "yes",
        Some(false) => "no",
        None => "unknown",
    }
}

fn pair(a: bool, b: bool) -> i64 {
    match (a, b) {
        (true, _) => 1,
        (false, true) => 2,
        (false, false) => 3,
    }
}

fn digit(n: u8) -> &'static str {
    match n {
        0..=9 => "digit",
        10..=99 => "two",
        100..=u8::MAX => "three",
    }
}

fn sign(n: i32) -> i64 {
    match n {
        i32::MIN..=-1 => -1,
        0 => 0,
        1.. => 1,
    }
}

fn letter(c: char) -> i64 {
    match c {
        'a'..='z' | 'A'..='Z' => 1,
        _ => 0,
    }
}

fn word(s: &str) -> i64 {
    match s {
        "one" => 1,
        "two" => 2,
        other => other.len() as i64,
    }
}

fn order(a: i64, b: i64) -> &'static str {
    match a.cmp(&b) {
        Ordering::Less => "less",
        Ordering::Equal => "equal",
        Ordering::Greater => "greater",
    }
}

fn nested(r: Result<Option<i64>, String>) -> i64 {
    match r {
        Ok(Some(0)) => 100,
        Ok(Some(n)) => n,
        Ok(None) => -1,
        Err(ref e) => e.len() as i64,
    }
}

fn bound(n: i64) -> i64 {
    match n {
        small @ 0..=9 => small,
        big => big * 10,
    }
}

fn main() {
    let shapes = [Shape::Circle(2), Shape::Circle(-1), Shape::Square { side: 3 }, Shape::Dot];
    for s in shapes.iter() {
        println!("area {}", area(s));
    }
    let l = Light::Red.next();
    println!("light {} {}", l.code(), l.next().code());
    println!("{} {} {}", flags(Some(true)), flags(Some(false)), flags(None));
    println!("{} {} {}", pair(true, false), pair(false, true), pair(false, false));
    println!("{} {} {}", digit(7), digit(42), digit(200));
    println!("{} {} {}", sign(-5), sign(0), sign(9));
    println!("{} {}", letter('q'), letter('%'));
    println!("{} {} {}", word("one"), word("two"), word("three"));
    println!("{} {} {}", order(1, 2), order(2, 2), order(3, 2));
    println!("{} {} {} {}", nested(Ok(Some(0))), nested(Ok(Some(7))), nested(Ok(None)), nested(Err("bad".to_string())));
    println!("{} {}", bound(4), bound(12));
    if let Some(x) = Some(3) {
        println!("if let {}", x);
    }
    let mut stack = vec![1, 2];
    while let Some(top) = stack.pop() {
        println!("pop {}", top);
    }
    let Some(v) = Some(5) else { return; };
    println!("let else {}", v);
}
