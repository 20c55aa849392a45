// Text and characters under `{:?}` are written whole, quoted and escaped:
// a width or precision does not pad or cut them, alone or inside a value.
#[derive(Debug)]
struct Row { name: String, c: char }
fn main() {
    let w = 8;
    let names = ["ab", "tab\there", "é"];
    for n in names.iter() {
        println!("[{:>6?}] [{:<w$?}] [{:.1?}] [{:^9?}] [{:>5?}]", n, n, n, Some(*n), n.chars().next().unwrap());
    }
    let s = format!("{:>12?}|{:?}", String::from("q\"x"), vec!["a", "b"]);
    println!("{}", s);
    println!("{:>4?}", vec![Some('x'), None]);
    println!("{:10?}", Row { name: "r".to_string(), c: '\n' });
    println!("{:>3?}", ("a", 1, 'b'));
}
