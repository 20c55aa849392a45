// A small command interpreter fed on standard input: a header read with
// read_line, commands walked through lines(), output through a locked,
// buffered stdout handle.
use std::io::{self, BufRead, BufWriter, Write};

#[derive(Debug)]
enum Cmd { Push(i64), Pop, Add, Print }

fn parse(line: &str) -> Option<Cmd> {
    let mut parts = line.split_whitespace();
    let word = parts.next()?;
    match word {
        "push" => {
            let arg = parts.next()?;
            arg.parse::<i64>().ok().map(|n| Cmd::Push(n))
        }
        "pop" => Some(Cmd::Pop),
        "add" => Some(Cmd::Add),
        "print" => Some(Cmd::Print),
        _ => None,
    }
}

fn main() {
    let stdin = io::stdin();
    let mut header = String::new();
    let got = stdin.read_line(&mut header).expect("no header");
    let count: usize = header.trim().parse().unwrap();
    let mut out = BufWriter::new(io::stdout().lock());
    writeln!(out, "header {:?} ({} bytes), {} commands", header.trim(), got, count).unwrap();
    let mut lines = stdin.lock().lines();
    let mut stack: Vec<i64> = Vec::new();
    for _ in 0..count {
        let line = lines.next().unwrap().unwrap();
        match parse(&line) {
            Some(Cmd::Push(n)) => stack.push(n),
            Some(Cmd::Pop) => { stack.pop(); }
            Some(Cmd::Add) => {
                let a = stack.pop().unwrap();
                let b = stack.pop().unwrap();
                stack.push(a + b);
            }
            Some(Cmd::Print) => writeln!(out, "{:?}", stack).unwrap(),
            None => writeln!(out, "bad command: {:?}", line).unwrap(),
        }
    }
    let mut notes = 0;
    for line in lines {
        match line {
            Ok(l) if !l.trim().is_empty() => notes += 1,
            Ok(_) => {}
            Err(e) => eprintln!("read error {}", e),
        }
    }
    write!(out, "notes={} ", notes).unwrap();
    out.flush().unwrap();
    println!("stack top {:?}", stack.last());
    let mut after = String::from("kept");
    let n = io::stdin().read_line(&mut after).unwrap();
    after.clear();
    println!("after the end: {} {:?}", n, after);
    let mut err = io::stderr();
    writeln!(err, "done").unwrap();
}
