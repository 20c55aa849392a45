// A string bound without a type annotation prints as its text.
fn main() -> i64 {
    let name = "Ada";
    println!("Hello, {}!", name);
    let line = format!("{} is {}", name, 36);
    println!("{}", line);
    0
}
