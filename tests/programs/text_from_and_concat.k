fn greet(name: &str) -> String {
    let mut s = String::from("Hello, ");
    s = s + name;
    s
}

fn is_long(s: &str) -> bool {
    s.len() > 5
}

fn main() -> i64 {
    let name = "Ada";
    let g = greet(name);
    println(g);
    let other = "Ada";
    if name == other {
        println("same");
    }
    let flag = is_long("Lovelace");
    if flag { 1 } else { 0 }
}
