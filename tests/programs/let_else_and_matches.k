// let-else, matches!, `while let` over a stack, and options holding tuples
// taken apart in `match` and `if let`.
#[derive(Clone, Copy, PartialEq)]
enum Kind { Digit, Letter, Space, Other }

fn kind(c: char) -> Kind {
    if c.is_ascii_digit() { Kind::Digit } else if c.is_alphabetic() { Kind::Letter } else if c == ' ' { Kind::Space } else { Kind::Other }
}

fn lookup(k: i32) -> Option<(i32, String)> {
    if k > 0 { Some((k * 2, format!("n{}", k))) } else { None }
}

enum Token {
    Num(f64),
    Word(String),
}

// Through a reference: `n` is a reference, read with `*`.
fn doubled(t: &Token) -> f64 {
    let Token::Num(n) = t else { return -1.0; };
    *n * 2.0
}

fn tens(x: Option<i32>) -> i32 {
    let Some(v) = x else { return -1; };
    v * 10
}

fn scale(x: Option<f64>) -> f64 {
    let Some(v) = x else { panic!("no value") };
    v * 1.5
}

fn pair_sum(x: Option<(i32, String)>) -> i32 {
    let Some((n, name)) = x else {
        return 0;
    };
    n + name.len() as i32
}

fn main() {
    println!("{} {}", tens(Some(4)), tens(None));
    println!("{}", scale(Some(3.0)));
    println!("{} {}", pair_sum(lookup(5)), pair_sum(lookup(-5)));
    println!("{} {}", doubled(&Token::Num(1.25)), doubled(&Token::Word("w".to_string())));
    println!("{}", "Hello World".chars().filter(|c| matches!(c, 'a'..='z',)).count());
    let mut words = 0;
    for c in "ab 12!".chars() {
        let k = kind(c);
        if matches!(k, Kind::Letter | Kind::Digit) {
            words += 1;
        }
        println!("{} {} {}", c, matches!(k, Kind::Space), matches!(c, '0'..='9'));
    }
    println!("{}", words);
    println!("{} {}", matches!(Some(3), Some(x) if x > 2), matches!(lookup(0), Some(_)));
    let n = 5;
    println!("{} {}", matches!(n, 1..=5), matches!(n, 6 | 7));

    let mut stack = vec![1, 2, 3];
    let mut seen = Vec::new();
    while let Some(top) = stack.pop() {
        seen.push(top);
    }
    println!("{:?}", seen);
    let mut floats: Vec<f64> = vec![0.5, 1.5];
    let mut total = 0.0;
    while let Some(x) = floats.pop() {
        total += x;
    }
    println!("{}", total);

    match lookup(3) {
        Some((n, s)) => println!("{} {}", n, s),
        None => println!("none"),
    }
    if let Some((n, s)) = lookup(0) {
        println!("{} {}", n, s);
    } else {
        println!("nothing");
    }
    for k in [1, -1, 2] {
        let Some((n, _)) = lookup(k) else { continue };
        println!("got {}", n);
    }
}
