fn divide(a: i64, b: i64) -> Option<i64> {
    if b == 0 {
        return None;
    }
    Some(a / b)
}

fn checked(a: i64) -> Result<i64, String> {
    if a < 0 {
        Err(String::from("negative"))
    } else {
        Ok(a * 2)
    }
}

fn main() -> i64 {
    let mut total = 0;
    match divide(10, 2) {
        Some(v) => { total += v; },
        None => { total -= 1; }
    }
    if let Some(q) = divide(9, 3) {
        total += q;
    }
    match checked(4) {
        Ok(v) => { total += v; },
        Err(e) => { println(e); }
    }
    total
}
