use std::collections::BTreeMap;
use std::fmt;
use std::str::FromStr;

#[derive(Debug, Clone, PartialEq)]
enum Value {
    Int(i64),
    Float(f64),
    Bool(bool),
    Text(String),
    List(Vec<String>),
}

impl fmt::Display for Value {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            Value::Int(n) => write!(f, "{}", n),
            Value::Float(x) => write!(f, "{:.3}", x),
            Value::Bool(b) => write!(f, "{}", if *b { "yes" } else { "no" }),
            Value::Text(s) => write!(f, "\"{}\"", s),
            Value::List(items) => write!(f, "[{}]", items.join("; ")),
        }
    }
}

impl FromStr for Value {
    type Err = String;
    fn from_str(s: &str) -> Result<Self, Self::Err> {
        let s = s.trim();
        if s.is_empty() {
            return Err("empty value".to_string());
        }
        if let Ok(n) = s.parse::<i64>() {
            return Ok(Value::Int(n));
        }
        if let Ok(x) = s.parse::<f64>() {
            return Ok(Value::Float(x));
        }
        match s.to_lowercase().as_str() {
            "true" | "yes" | "on" => return Ok(Value::Bool(true)),
            "false" | "no" | "off" => return Ok(Value::Bool(false)),
            _ => {}
        }
        if s.contains(',') {
            return Ok(Value::List(s.split(',').map(|p| p.trim().to_string()).filter(|p| !p.is_empty()).collect()));
        }
        if let Some(inner) = s.strip_prefix('"').and_then(|r| r.strip_suffix('"')) {
            return Ok(Value::Text(inner.to_string()));
        }
        Ok(Value::Text(s.to_string()))
    }
}

#[derive(Debug)]
enum IniError {
    NoSection { line: usize },
    BadHeader { line: usize, text: String },
    NoEquals { line: usize },
    Duplicate { section: String, key: String },
    BadValue { line: usize, reason: String },
}

type Config = BTreeMap<String, BTreeMap<String, Value>>;

fn parse_ini(src: &str) -> (Config, Vec<IniError>) {
    let mut config: Config = BTreeMap::new();
    let mut errors = Vec::new();
    let mut current: Option<String> = None;
    for (idx, raw) in src.lines().enumerate() {
        let line_no = idx + 1;
        let line = match raw.find(|c| c == '#' || c == ';') {
            Some(pos) => &raw[..pos],
            None => raw,
        }
        .trim();
        if line.is_empty() {
            continue;
        }
        if line.starts_with('[') {
            if !line.ends_with(']') || line.len() < 3 {
                errors.push(IniError::BadHeader { line: line_no, text: line.to_string() });
                continue;
            }
            let name = line[1..line.len() - 1].trim().to_string();
            config.entry(name.clone()).or_default();
            current = Some(name);
            continue;
        }
        let Some(section) = current.as_ref() else {
            errors.push(IniError::NoSection { line: line_no });
            continue;
        };
        let Some((key, value)) = line.split_once('=') else {
            errors.push(IniError::NoEquals { line: line_no });
            continue;
        };
        let key = key.trim().to_lowercase();
        match value.parse::<Value>() {
            Ok(v) => {
                let table = config.get_mut(section).unwrap();
                if table.contains_key(&key) {
                    errors.push(IniError::Duplicate { section: section.clone(), key });
                } else {
                    table.insert(key, v);
                }
            }
            Err(reason) => errors.push(IniError::BadValue { line: line_no, reason }),
        }
    }
    (config, errors)
}

fn main() {
    let src = r#"
orphan = 1
[server]
host = "example.org"   # the public name
port = 8080
Timeout = 2.5
debug = off
[server]
port = 9090
[paths]
include = /usr/lib, /opt/lib, ,/home/me/lib
log=
[broken
just some words
[limits]
max_users = -42
ratio = 1e3
"#;
    let (config, errors) = parse_ini(src);
    for (section, table) in &config {
        println!("[{}] ({} keys)", section, table.len());
        for (k, v) in table {
            println!("  {:<10} = {}", k, v);
        }
    }
    println!("{} errors:", errors.len());
    for e in &errors {
        let msg = match e {
            IniError::NoSection { line } => format!("line {line}: key outside any section"),
            IniError::BadHeader { line, text } => format!("line {line}: bad header {text:?}"),
            IniError::NoEquals { line } => format!("line {}: expected key = value", line),
            IniError::Duplicate { section, key } => format!("duplicate {}.{}", section, key),
            IniError::BadValue { line, reason } => format!("line {}: {}", line, reason),
        };
        println!("  - {}", msg);
    }
    let port = match config.get("server").and_then(|s| s.get("port")) {
        Some(Value::Int(p)) => *p as u16,
        _ => 80,
    };
    println!("port {}", port);
    if let Some(Value::List(dirs)) = config.get("paths").and_then(|p| p.get("include")) {
        let longest = dirs.iter().max_by_key(|d| d.len()).unwrap();
        println!("{} dirs, longest {}", dirs.len(), longest);
    }
    let total: f64 = config
        .values()
        .flat_map(|t| t.values())
        .filter_map(|v| match v {
            Value::Int(n) => Some(*n as f64),
            Value::Float(x) => Some(*x),
            _ => None,
        })
        .sum();
    println!("numeric total {:.1}", total);
    println!("{:?}", config["limits"]["ratio"]);
}
