use std::collections::BTreeMap;

#[derive(Debug, PartialEq)]
enum Tok<'a> {
    Word(&'a str),
    Num(i64),
    Str(String),
    Sym(char),
}

fn lex(src: &str) -> Result<Vec<Tok>, String> {
    let mut out = Vec::new();
    let mut it = src.char_indices().peekable();
    while let Some(&(i, c)) = it.peek() {
        if c.is_whitespace() {
            it.next();
        } else if c.is_ascii_alphabetic() || c == '_' {
            let mut end = i;
            while let Some(&(j, d)) = it.peek() {
                if d.is_ascii_alphanumeric() || d == '_' {
                    end = j + d.len_utf8();
                    it.next();
                } else {
                    break;
                }
            }
            out.push(Tok::Word(&src[i..end]));
        } else if c.is_ascii_digit() || c == '-' {
            let mut s = String::new();
            s.push(c);
            it.next();
            while let Some(&(_, d)) = it.peek() {
                if !d.is_ascii_digit() {
                    break;
                }
                s.push(d);
                it.next();
            }
            match s.parse::<i64>() {
                Ok(n) => out.push(Tok::Num(n)),
                Err(e) => return Err(format!("bad number {:?} at {}: {}", s, i, e)),
            }
        } else if c == '"' {
            it.next();
            let mut s = String::new();
            let mut closed = false;
            while let Some((_, d)) = it.next() {
                match d {
                    '"' => {
                        closed = true;
                        break;
                    }
                    '\\' => {
                        if let Some((_, e)) = it.next() {
                            s.push(match e {
                                'n' => '\n',
                                't' => '\t',
                                other => other,
                            });
                        }
                    }
                    _ => s.push(d),
                }
            }
            if !closed {
                return Err(format!("unterminated string at {}", i));
            }
            out.push(Tok::Str(s));
        } else {
            out.push(Tok::Sym(c));
            it.next();
        }
    }
    Ok(out)
}

fn main() {
    let inputs = [
        r#"name = "Ada \"L\"" ; age = 36"#,
        "x=1; y = -20; z=abc",
        "bad = \"open",
        "n = -",
        "path = \"a\\tb\" ; count = 007",
    ];
    for src in inputs {
        match lex(src) {
            Ok(toks) => {
                let mut map = BTreeMap::new();
                let mut stmts: Vec<Vec<&Tok>> = vec![Vec::new()];
                for t in &toks {
                    if *t == Tok::Sym(';') {
                        stmts.push(Vec::new());
                    } else {
                        stmts.last_mut().unwrap().push(t);
                    }
                }
                for stmt in &stmts {
                    if let [Tok::Word(k), Tok::Sym('='), v] = stmt.as_slice() {
                        let shown = match v {
                            Tok::Num(n) => format!("{n}"),
                            Tok::Str(s) => format!("{s:?}"),
                            Tok::Word(w) => w.to_string(),
                            Tok::Sym(c) => c.to_string(),
                        };
                        map.insert(*k, shown);
                    }
                }
                println!("{} tokens: {:?}", toks.len(), map);
            }
            Err(e) => println!("error: {}", e),
        }
    }
    let line = "GET /index.html?lang=en&page=2 HTTP/1.1";
    if let Some(rest) = line.strip_prefix("GET ") {
        let (path, proto) = rest.rsplit_once(' ').unwrap();
        let (file, query) = path.split_once('?').unwrap_or((path, ""));
        let params: Vec<(&str, &str)> = query.split('&').filter_map(|kv| kv.split_once('=')).collect();
        println!("{} {} {:?} {}", file, proto, params, proto.split('/').last().unwrap());
    }
}
