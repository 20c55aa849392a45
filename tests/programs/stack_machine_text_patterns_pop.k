// A small stack machine as a Rust user writes one: text and character
// patterns in match, lines split into words and parsed, pop() as an
// option (unwrap, while let, match).
#[derive(Debug, Clone, PartialEq)]
enum Cmd {
    Push(i64),
    Pop,
    Add,
    Print,
}

fn parse_line(line: &str) -> Option<Cmd> {
    let parts: Vec<&str> = line.split_whitespace().collect();
    if parts.is_empty() {
        return None;
    }
    match parts[0] {
        "push" => {
            let n: i64 = parts[1].parse().unwrap();
            Some(Cmd::Push(n))
        }
        "pop" => Some(Cmd::Pop),
        "add" => Some(Cmd::Add),
        "print" => Some(Cmd::Print),
        _ => None,
    }
}

fn run(program: &str) -> Vec<i64> {
    let mut stack: Vec<i64> = Vec::new();
    let mut out = Vec::new();
    for line in program.lines() {
        match parse_line(line) {
            Some(Cmd::Push(n)) => stack.push(n),
            Some(Cmd::Pop) => {
                stack.pop();
            }
            Some(Cmd::Add) => {
                let a = stack.pop().unwrap();
                let b = stack.pop().unwrap();
                stack.push(a + b);
            }
            Some(Cmd::Print) => out.push(stack[stack.len() - 1]),
            None => {}
        }
    }
    out
}

fn main() {
    let program = "push 2\npush 40\nadd\nprint\npush 8\nprint\npop\nprint";
    let out = run(program);
    println!("{:?}", out);
    drain();
}

fn drain() {
    let mut stack = vec![1, 2, 3];
    let mut seen = Vec::new();
    while let Some(top) = stack.pop() {
        seen.push(top * 10);
    }
    println!("{:?} {}", seen, stack.len());
    match stack.pop() {
        Some(x) => println!("left {}", x),
        None => println!("empty"),
    }
    let word = 'x';
    let kind = match word {
        'a' | 'e' | 'i' | 'o' | 'u' => "vowel",
        _ => "consonant",
    };
    println!("{}", kind);
}
