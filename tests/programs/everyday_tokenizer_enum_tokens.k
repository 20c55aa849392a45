#[derive(Debug, PartialEq, Clone)]
enum Token {
    Num(f64),
    Ident(String),
    Op(char),
    LParen,
    RParen,
}

fn tokenize(src: &str) -> Result<Vec<Token>, String> {
    let chars: Vec<char> = src.chars().collect();
    let mut i = 0;
    let mut out = Vec::new();
    while i < chars.len() {
        let c = chars[i];
        if c.is_whitespace() {
            i += 1;
        } else if c.is_ascii_digit() || c == '.' {
            let start = i;
            while i < chars.len() && (chars[i].is_ascii_digit() || chars[i] == '.') {
                i += 1;
            }
            let s: String = chars[start..i].iter().collect();
            let n = s.parse::<f64>().map_err(|_| format!("bad number '{}'", s))?;
            out.push(Token::Num(n));
        } else if c.is_alphabetic() || c == '_' {
            let mut s = String::new();
            while i < chars.len() && (chars[i].is_alphanumeric() || chars[i] == '_') {
                s.push(chars[i]);
                i += 1;
            }
            out.push(Token::Ident(s));
        } else if "+-*/".contains(c) {
            out.push(Token::Op(c));
            i += 1;
        } else if c == '(' {
            out.push(Token::LParen);
            i += 1;
        } else if c == ')' {
            out.push(Token::RParen);
            i += 1;
        } else {
            return Err(format!("unexpected '{}' at {}", c, i));
        }
    }
    Ok(out)
}

fn main() {
    for src in ["x1 + 2.5*(y - 10)", "3.1.4 + 1", "a $ b", "  "] {
        match tokenize(src) {
            Ok(toks) => {
                println!("{} tokens", toks.len());
                for t in &toks {
                    match t {
                        Token::Num(n) => print!("N({}) ", n),
                        Token::Ident(s) => print!("I({}) ", s),
                        Token::Op(o) => print!("O({}) ", o),
                        other => print!("{:?} ", other),
                    }
                }
                println!();
            }
            Err(e) => println!("error: {}", e),
        }
    }
    let t = tokenize("foo").unwrap();
    println!("{:?}", t);
    println!("{}", t[0] == Token::Ident("foo".to_string()));
}
