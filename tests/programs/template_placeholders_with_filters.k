use std::collections::HashMap;
use std::fmt;

#[derive(Debug, PartialEq)]
enum TemplateError {
    Unclosed(usize),
    Missing(String),
    Empty(usize),
}

impl fmt::Display for TemplateError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            TemplateError::Unclosed(at) => write!(f, "unclosed brace at byte {}", at),
            TemplateError::Missing(name) => write!(f, "no value for `{}`", name),
            TemplateError::Empty(at) => write!(f, "empty placeholder at byte {}", at),
        }
    }
}

struct Template<'a> {
    source: &'a str,
}

impl<'a> Template<'a> {
    fn new(source: &'a str) -> Self {
        Template { source }
    }

    fn placeholders(&self) -> Vec<&'a str> {
        let mut out = Vec::new();
        let mut rest = self.source;
        while let Some(open) = rest.find('{') {
            let after = &rest[open + 1..];
            match after.find('}') {
                Some(close) => {
                    out.push(&after[..close]);
                    rest = &after[close + 1..];
                }
                None => break,
            }
        }
        out
    }

    fn render(&self, vars: &HashMap<&str, String>) -> Result<String, TemplateError> {
        let mut out = String::new();
        let bytes = self.source.as_bytes();
        let mut i = 0;
        while i < bytes.len() {
            if bytes[i] == b'{' {
                let start = i;
                let end = self.source[i..].find('}').ok_or(TemplateError::Unclosed(start))?;
                let name = self.source[i + 1..i + end].trim();
                if name.is_empty() {
                    return Err(TemplateError::Empty(start));
                }
                let (key, filter) = match name.split_once('|') {
                    Some((k, f)) => (k.trim(), Some(f.trim())),
                    None => (name, None),
                };
                let value = vars.get(key).ok_or_else(|| TemplateError::Missing(key.to_string()))?;
                let shown = match filter {
                    Some("upper") => value.to_uppercase(),
                    Some("len") => value.len().to_string(),
                    Some(other) => format!("<{}?>", other),
                    None => value.clone(),
                };
                out += &shown;
                i += end + 1;
            } else {
                let next = self.source[i..].find('{').map(|n| i + n).unwrap_or(bytes.len());
                out.push_str(&self.source[i..next]);
                i = next;
            }
        }
        Ok(out)
    }
}

fn main() {
    let mut vars: HashMap<&str, String> = HashMap::new();
    vars.insert("name", "Ada".to_string());
    vars.insert("lang", String::from("kivo"));
    vars.insert("count", 42.to_string());
    vars.insert("ratio", format!("{:.1}%", 97.456));

    let sources = [
        "Hello, {name}! Welcome to {lang|upper}.",
        "{count} items, {ratio} done, name has {name|len} letters",
        "Dear { name }, see {missing}",
        "broken {name",
        "empty {} here",
        "odd {name|reverse} and ünïcode {lang}!",
        "no placeholders at all",
    ];
    for (n, src) in sources.iter().enumerate() {
        let t = Template::new(src);
        let names = t.placeholders();
        match t.render(&vars) {
            Ok(s) => println!("{n}: {s}  [{}]", names.join(",")),
            Err(e) => println!("{n}: error: {e} ({:?})", e),
        }
    }
    let e = Template::new("{x}").render(&vars).unwrap_err();
    assert_eq!(e, TemplateError::Missing("x".into()));
    let widths = [5usize, 10, 3];
    for w in widths {
        println!("[{:>w$}] [{:<w$}] [{:^w$}]", "ab", "cd", "ef", w = w);
    }
    let name = "pad";
    println!("{0}-{1}-{0} {name:*^9} {2:+} {3:08.3} {4:#x} {5:#b}", 1, 2, 7, -3.14159, 255, 5);
}
