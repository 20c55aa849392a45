// A failed `expect` or `unwrap` of a result shows the caller's words and
// then the error as `{:?}` shows it, after everything printed before.
#[derive(Debug)]
enum ConfigError {
    Missing(String),
    BadNumber { key: String, text: String },
}

fn lookup(pairs: &Vec<(String, String)>, key: &str) -> Result<i64, ConfigError> {
    for (k, v) in pairs.iter() {
        if k == key {
            return v.parse::<i64>().map_err(|_| ConfigError::BadNumber { key: k.clone(), text: v.clone() });
        }
    }
    Err(ConfigError::Missing(key.to_string()))
}

fn main() {
    let text = "width=40\nheight=12\ndepth=x7";
    let mut pairs = Vec::new();
    for line in text.lines() {
        let mut parts = line.split('=');
        let k = parts.next().unwrap().to_string();
        let v = parts.next().unwrap().to_string();
        pairs.push((k, v));
    }
    let width = lookup(&pairs, "width").unwrap();
    let height = lookup(&pairs, "height").expect("height is set");
    println!("area {}", width * height);
    match lookup(&pairs, "colour") {
        Err(e) => println!("no colour: {:?}", e),
        Ok(c) => println!("colour {}", c),
    }
    let missing = lookup(&pairs, "colour").unwrap_err();
    println!("again: {:?}", missing);
    print!("reading depth... ");
    let key = "depth";
    let depth = lookup(&pairs, key).expect(&format!("config key `{}`", key));
    println!("depth {}", depth);
}
