// A result walked by `for` gives its Ok value, or nothing for an Err.
fn parse_all(texts: &[&str]) -> Vec<Result<i32, String>> {
    texts.iter().map(|t| t.parse::<i32>().map_err(|e| format!("{}: {}", t, e))).collect()
}

fn main() {
    let ok: Result<i32, String> = Ok(3);
    for x in ok.iter() {
        println!("ok {}", x);
    }
    let err: Result<i32, String> = Err("no".to_string());
    for x in err.iter() {
        println!("err {}", x);
    }
    let named: Result<String, i32> = Ok("name".to_string());
    for s in &named {
        println!("{} {}", s, s.len());
    }
    let mut total = 0;
    for r in parse_all(&["4", "x", "38"]) {
        for v in r {
            total += v;
        }
    }
    println!("total {}", total);
    let some = Some(5);
    for x in some {
        println!("some {}", x);
    }
}
