// A config reader: settings come as optional values, and the Option
// methods fill in defaults, transform and combine them.
struct Config {
    name: String,
    port: i32,
    ratio: f64,
    retries: i64,
}

fn lookup(key: &str) -> Option<String> {
    match key {
        "name" => Some("server".to_string()),
        "port" => Some("8080".to_string()),
        "ratio" => Some("0.75".to_string()),
        "empty" => Some(String::new()),
        _ => None,
    }
}

fn port_number(text: String) -> Option<i32> {
    if text.len() == 4 { Some(8000) } else { None }
}

fn load() -> Config {
    Config {
        name: lookup("name").unwrap_or_else(|| "default".to_string()),
        port: lookup("port").and_then(port_number).unwrap_or(80),
        ratio: lookup("ratio").map(|t| t.len() as f64 / 8.0).unwrap_or(1.0),
        retries: lookup("retries").map_or(3, |t| t.len() as i64),
    }
}

fn main() {
    let c = load();
    println!("{} {} {} {}", c.name, c.port, c.ratio, c.retries);

    let some: Option<i32> = Some(4);
    let none: Option<i32> = None;
    // Each case: what Rust prints for the method on Some(4) and on None.
    println!("map {} {}", some.map(|x| x * 3).unwrap_or(-1), none.map(|x| x * 3).unwrap_or(-1));
    println!("filter {} {}", some.filter(|x| *x > 3).is_some(), some.filter(|x| *x > 10).is_some());
    println!("or_else {} {}", some.or_else(|| Some(9)).unwrap(), none.or_else(|| Some(9)).unwrap());
    println!("or {} {}", some.or(Some(7)).unwrap(), none.or(Some(7)).unwrap());
    println!("and {} {}", some.and(Some(5)).unwrap_or(0), none.and(Some(5)).unwrap_or(0));
    println!("xor {} {} {}", some.xor(none).unwrap(), none.xor(Some(6)).unwrap(), some.xor(Some(1)).is_none());
    println!("map_or_else {} {}", some.map_or_else(|| -5, |x| x + 1), none.map_or_else(|| -5, |x| x + 1));
    println!("is_some_and {} {}", some.is_some_and(|x| x > 3), none.is_some_and(|x| x > 3));
    println!("is_none_or {} {}", some.is_none_or(|x| x > 9), none.is_none_or(|x| x > 9));
    println!("default {} {}", some.unwrap_or_default(), none.unwrap_or_default());
    println!("expect {}", some.expect("set"));
    let mut walked = 0;
    for x in some.iter() {
        walked += x;
    }
    for x in none {
        walked += x * 100;
    }
    println!("iter {} {}", walked, some.iter().map(|x| x + 1).sum::<i32>());

    // Payloads keep their types through the methods.
    let half: Option<f64> = Some(2.5);
    println!("{}", half.map(|x| x * 2.0).unwrap_or(0.0));
    println!("{}", half.filter(|x| *x > 3.0).unwrap_or(-0.5));
    let word: Option<String> = lookup("empty");
    println!("[{}] [{}]", word.clone().unwrap_or_default(), lookup("nothing").unwrap_or_default());
    println!("{}", lookup("name").map(|s| s.to_uppercase()).unwrap_or_default());

    let pair = Some(3).zip(Some("three"));
    if let Some((n, t)) = pair {
        println!("zip {} {}", n, t);
    }
    let absent: Option<&str> = None;
    println!("zip none {}", Some(3).zip(absent).is_none());
    let nested: Option<Option<i32>> = Some(Some(6));
    println!("flatten {}", nested.flatten().unwrap());
    match lookup("port").ok_or("no port".to_string()) {
        Ok(p) => println!("ok_or {}", p),
        Err(e) => println!("error {}", e),
    }
    match lookup("host").ok_or_else(|| format!("no {}", "host")) {
        Ok(p) => println!("ok_or_else {}", p),
        Err(e) => println!("error {}", e),
    }
}
