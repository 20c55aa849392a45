fn split_key(line: &str) -> Option<(String, String)> {
    let at = line.find('=')?;
    Some((line[..at].trim().to_string(), line[at + 1..].trim().to_string()))
}

fn main() {
    let name = String::from("kivo-lang");
    match name.find('-') {
        Some(i) => println!("dash at {}", i),
        None => println!("no dash"),
    }
    if let Some(i) = name.find("lang") { println!("lang at {}", i); }
    println!("{}", name.find("zz").is_none());
    println!("{}", name.find("o").unwrap_or(99));
    for line in ["width = 80", "no equals here", "name=kivo"] {
        match split_key(line) {
            Some((k, v)) => println!("{} -> {}", k, v),
            None => println!("skipped: {}", line),
        }
    }
}
