fn main() -> () {
    let s = String::from("abc");
    println!("{}", s);
    s.len();
}
