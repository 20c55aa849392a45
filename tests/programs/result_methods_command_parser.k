// A command parser returning Result: errors are text, mapped and
// propagated with `?`; the Result methods pick values and defaults.
#[derive(Debug)]
enum Command {
    Move(i32),
    Turn(char),
}

fn parse_command(line: &str) -> Result<Command, String> {
    let c = line.chars().next().ok_or("empty line".to_string())?;
    let rest = &line[1..];
    match c {
        'M' => {
            let n: i32 = rest.parse().map_err(|_| format!("bad distance in {}", line))?;
            Ok(Command::Move(n))
        }
        'T' => rest.chars().next().map(|d| Command::Turn(d)).ok_or(format!("no direction in {}", line)),
        other => Err(format!("unknown command {}", other)),
    }
}

fn distance(line: &str) -> Result<i32, String> {
    match parse_command(line)? {
        Command::Move(n) => Ok(n),
        Command::Turn(_) => Err("not a move".into()),
    }
}

fn ratio(a: f64, b: f64) -> Result<f64, String> {
    if b == 0.0 { Err(String::from("division by zero")) } else { Ok(a / b) }
}

fn main() {
    for line in ["M12", "TL", "Mx", "", "Q3", "T"] {
        match parse_command(line) {
            Ok(Command::Move(n)) => println!("move {}", n),
            Ok(Command::Turn(d)) => println!("turn {}", d),
            Err(e) => println!("error: {}", e),
        }
    }
    let total: i32 = ["M3", "M4", "TR", "Mz"].iter().map(|l| distance(l).unwrap_or(0)).sum();
    println!("total {}", total);

    // Each method on an Ok and on an Err.
    let good = ratio(3.0, 2.0);
    let bad = ratio(1.0, 0.0);
    println!("map {} {}", good.clone().map(|x| x * 2.0).unwrap_or(-1.0), bad.clone().map(|x| x * 2.0).unwrap_or(-1.0));
    println!("map_err {}", bad.clone().map_err(|e| e.len()).unwrap_err());
    println!("and_then {}", good.clone().and_then(|x| ratio(x, 0.5)).unwrap());
    println!("or_else {}", bad.clone().or_else(|_| ratio(9.0, 3.0)).unwrap());
    println!("ok {} {}", good.clone().ok().is_some(), bad.clone().ok().is_none());
    println!("err {}", bad.clone().err().unwrap());
    println!("unwrap_or_else {}", bad.clone().unwrap_or_else(|e| e.len() as f64));
    println!("unwrap_or_default {} {}", good.clone().unwrap_or_default(), bad.clone().unwrap_or_default());
    println!("is_ok_and {} {}", good.clone().is_ok_and(|x| x > 1.0), bad.clone().is_ok_and(|x| x > 1.0));
    println!("is_err_and {}", bad.clone().is_err_and(|e| e.starts_with("div")));
    println!("map_or {} {}", good.clone().map_or(0.0, |x| x + 1.0), bad.clone().map_or(0.0, |x| x + 1.0));
    println!("expect {}", good.expect("ratio"));
}
