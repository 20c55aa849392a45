use std::process;
fn check(n: i64) -> i64 {
    if n < 0 {
        eprintln!("negative");
        process::exit(2);
    }
    n
}
fn main() {
    let v = check(5);
    println!("v = {}", v);
    let w = match v { 5 => process::exit(4), _ => 1 };
    println!("w = {}", w);
}
