// A `&mut` of a String or Vec held in a variable, given to a function, or
// handed to `write!`: every write lands in the borrowed value.
use std::fmt::Write;

fn log_line(out: &mut String, level: &str, msg: &str) {
    writeln!(out, "[{:<5}] {}", level, msg).unwrap();
}

fn replace_all(out: &mut String, with: &str) {
    *out = String::from(with);
}

fn shout(out: &mut String) {
    *out += "!";
}

fn refill(v: &mut Vec<i64>) {
    *v = vec![7, 8, 9];
}

fn main() {
    let mut report = String::new();
    log_line(&mut report, "info", "started");
    write!(&mut report, "{:>6}|", 42).unwrap();
    writeln!(&mut report).unwrap();
    {
        let r = &mut report;
        r.push_str("tail");
        r.push('.');
        write!(r, " n={}", 3).unwrap();
        *r += ";";
    }
    print!("{}", report);
    println!();

    let mut word = String::from("quiet");
    replace_all(&mut word, "loud");
    shout(&mut word);
    let w = &mut word;
    *w = w.to_uppercase();
    println!("{}", word);

    let mut v: Vec<i64> = Vec::new();
    {
        let r = &mut v;
        for i in 0..50 {
            r.push(i * i);
        }
        r[0] = 1000;
        r.sort();
    }
    println!("{} {} {}", v.len(), v[0], v[49]);
    refill(&mut v);
    let r = &mut v;
    r.push(10);
    println!("{:?}", v);

    let mut names = vec![String::from("kim"), String::from("al")];
    let n = &mut names;
    n.push(String::from("bo"));
    n.sort();
    println!("{:?}", names);
}
