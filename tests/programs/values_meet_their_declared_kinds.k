// Values whose kind matches the place they are stored, passed or returned:
// each is a near miss of a value of another kind, and runs as Rust runs it.
struct P {
    n: i64,
    name: String,
}

fn id<T>(x: T) -> T {
    x
}

fn shout(s: &str) -> String {
    s.to_uppercase()
}

fn first_word(s: &String) -> usize {
    s.split(' ').next().map(|w| w.len()).unwrap_or(0)
}

fn parse(s: &str) -> Result<i64, String> {
    match s.parse::<i64>() {
        Ok(n) => Ok(n),
        Err(_) => Err(format!("bad {}", s)),
    }
}

fn label(n: i64) -> String {
    if n > 1 { String::from("many") } else { n.to_string() }
}

fn main() {
    let s = String::from("hello world");
    let loud = shout(&s);
    let o: Option<i64> = Some(5);
    let len: usize = s.len();
    let count: usize = "a b".chars().count();
    let r: Result<i64, String> = Ok(1);
    let e: Result<i64, String> = Err("no".to_string());
    let some_text: Option<String> = Some(s.clone());
    let make = |k: i64| format!("k{}", k);
    let made: String = make(3);
    let n: i64 = id(5);
    let t: String = id(String::from("t"));
    let small: u8 = s.len() as u8;
    let mut v: Vec<i64> = Vec::new();
    v.push(n);
    v.push(len as i64);
    let mut words: Vec<String> = Vec::new();
    words.push(loud.clone());
    let p = P { n: first_word(&s) as i64, name: label(2) };
    let mut total: i64 = 0;
    total = total + p.n;
    println!("{} {:?} {} {} {:?} {:?}", loud, o, len, count, r, e);
    println!("{:?} {} {} {} {}", some_text, made, n, t, small);
    println!("{:?} {:?} {} {} {}", v, words, p.n, p.name, total);
    println!("{:?} {:?} {}", parse("42"), parse("x"), label(1));
}
