// `?` on options and results of borrowed text (`Option<&'a String>`): the
// value it gives is the text, read through the borrow.
use std::collections::HashMap;

#[derive(Debug)]
struct Config { name: String, port: u16 }

fn field<'a>(map: &'a HashMap<String, String>, key: &str) -> Option<&'a String> { map.get(key) }

fn port_of(map: &HashMap<String, String>) -> Option<u16> {
    let held = field(map, "port")?;
    let text = held.trim().to_string();
    text.parse::<u16>().ok()
}

fn first_word_len(s: &str) -> Option<usize> {
    let word = s.split_whitespace().next()?;
    Some(word.len())
}

fn parse_pair(s: &str) -> Result<(i32, i32), String> {
    let (a, b) = s.split_once(',').ok_or(format!("no comma in {:?}", s))?;
    let x = a.trim().parse::<i32>().map_err(|e| e.to_string())?;
    let y = b.trim().parse::<i32>().map_err(|e| e.to_string())?;
    Ok((x.abs(), y.pow(2)))
}

fn config(map: &HashMap<String, String>) -> Option<Config> {
    let name: &String = field(map, "name")?;
    Some(Config { name: name.to_uppercase(), port: port_of(map)? })
}

fn main() {
    let mut map = HashMap::new();
    map.insert("name".to_string(), "web".to_string());
    map.insert("port".to_string(), " 8080 ".to_string());
    println!("{:?} {:?}", port_of(&map), config(&map));
    map.remove("port");
    println!("{:?} {:?}", port_of(&map), config(&map));
    println!("{:?} {:?}", first_word_len("  hello world"), first_word_len("   "));
    for s in ["-3, 4", "5;6", "x,1", "7 , -2"] {
        match parse_pair(s) {
            Ok((x, y)) => println!("{} -> {} {}", s, x, y),
            Err(e) => println!("{} -> error: {}", s, e),
        }
    }
}
