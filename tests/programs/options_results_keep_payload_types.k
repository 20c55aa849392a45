// Option and Result payloads keep their types: a float in Some, text in
// Err, the value `?` unwraps; tuples keep the types of their parts.
fn find_name(id: i64) -> Option<String> {
    if id == 1 { Some(String::from("ada")) } else { None }
}
fn ratio(a: f64, b: f64) -> Result<f64, String> {
    if b == 0.0 { Err(String::from("division by zero")) } else { Ok(a / b) }
}
fn twice_ratio(a: f64, b: f64) -> Result<f64, String> {
    let r = ratio(a, b)?;
    Ok(r * 2.0)
}
fn main() {
    let x = Some(2.5);
    if let Some(v) = x {
        println!("v = {}", v);
    }
    match find_name(1) {
        Some(name) => println!("found {}", name),
        None => println!("nobody"),
    }
    for b in [4.0, 0.0] {
        match twice_ratio(3.0, b) {
            Ok(v) => println!("ok {}", v),
            Err(msg) => println!("err {}", msg),
        }
    }
    let pair = (String::from("k"), 2.5);
    let (key, val) = pair;
    println!("{} {}", key, val);
    println!("{} {}", pair.0, pair.1);
}
