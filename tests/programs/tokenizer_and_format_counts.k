// A tokenizer for a calculator: parse errors, debug of enums holding
// chars and floats, inline captures and widths taken from arguments.
#[derive(Debug, Clone, PartialEq)]
enum Tok { Num(f64), Op(char), LParen, RParen }

fn tokenize(s: &str) -> Result<Vec<Tok>, String> {
    let mut out = Vec::new();
    let chars: Vec<char> = s.chars().collect();
    let mut i = 0;
    while i < chars.len() {
        let c = chars[i];
        if c.is_whitespace() { i += 1; continue; }
        if c.is_ascii_digit() || c == '.' {
            let start = i;
            while i < chars.len() && (chars[i].is_ascii_digit() || chars[i] == '.') { i += 1; }
            let text: String = chars[start..i].iter().collect();
            match text.parse::<f64>() {
                Ok(v) => out.push(Tok::Num(v)),
                Err(e) => return Err(format!("bad number '{}': {}", text, e)),
            }
            continue;
        }
        match c {
            '+' | '-' | '*' | '/' => out.push(Tok::Op(c)),
            '(' => out.push(Tok::LParen),
            ')' => out.push(Tok::RParen),
            _ => return Err(format!("unexpected {:?} at {}", c, i)),
        }
        i += 1;
    }
    Ok(out)
}

fn main() {
    for src in ["1 + 2.5*3", "(4 - 1) / 8", "2 $ 3", "1..2 + 1"] {
        match tokenize(src) {
            Ok(toks) => println!("{:<12} => {:?}", src, toks),
            Err(e) => println!("{:<12} => error: {}", src, e),
        }
    }
    let t = Tok::Op('+');
    println!("{:?} {}", t, t == Tok::Op('+'));
    let pairs: Vec<(String, f64)> = vec![("pi".to_string(), 3.14159), ("e".into(), 2.71828)];
    for (name, v) in &pairs {
        println!("{name:>4} = {v:<10.3}|");
    }
    println!("{:?}", pairs);
    let w = 7;
    let p = 2;
    println!("[{:>w$.p$}] [{:^w$}] [{:<1$}] [{:.*}]", 3.14159, 6, "ab", 3, 2.0f64.sqrt());
    println!("[{:>+9.3}] [{:<#6x}] [{:#010b}] [{:#o}]", 2.5, 255, 5, 64);
}
