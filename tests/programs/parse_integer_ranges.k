// `parse` of each integer type accepts exactly its own range: u64 reaches
// past i64::MAX, an unsigned type takes no '-', and a number outside the
// range says which side it fell off.
fn show<T: std::fmt::Display>(label: &str, r: Result<T, std::num::ParseIntError>) {
    match r {
        Ok(v) => println!("{:>6} ok {}", label, v),
        Err(e) => println!("{:>6} error: {}", label, e),
    }
}

// The payload of a generic `Result<T, E>` keeps T's type in the instance.
fn first_ok<T: std::fmt::Display>(r: Result<T, String>) -> String {
    match r {
        Ok(v) => format!("ok {}", v),
        Err(e) => format!("failed: {}", e),
    }
}

fn main() {
    show("u64", "18446744073709551615".parse::<u64>());
    show("u64", "18446744073709551616".parse::<u64>());
    show("u64", "-1".parse::<u64>());
    show("u64", "+9".parse::<u64>());
    show("usize", "9223372036854775808".parse::<usize>());
    show("u8", "255".parse::<u8>());
    show("u8", "256".parse::<u8>());
    show("u8", "-0".parse::<u8>());
    show("u32", "4294967296".parse::<u32>());
    show("i64", "99999999999999999999".parse::<i64>());
    show("i64", "-9223372036854775808".parse::<i64>());
    show("i64", "-9223372036854775809".parse::<i64>());
    show("i8", "-129".parse::<i8>());
    show("i32", "".parse::<i32>());
    show("i32", "-".parse::<i32>());
    show("i32", "1_000".parse::<i32>());
    let ids: Vec<u64> = "7 18446744073709551610 42".split(' ').map(|s| s.parse().unwrap()).collect();
    let largest = ids.iter().max().unwrap();
    println!("{:?} {}", ids, largest);
    println!("{} | {} | {}", first_ok(Ok(u64::MAX)), first_ok(Ok(1.5f32 / 3.0)), first_ok::<u8>(Err("no".to_string())));
}
