fn greet(name: str) -> str { host_str_concat("hi ", name) }
fn main() -> i64 {
    let mut s = "a";
    for i in 0..3 { s = host_str_concat(s, "b"); }
    println_str(s);
    println_str(greet("bob"));
    print_str("no newline");
    println_str("");
    let parts = host_str_split("x,y,z", ",");
    println(host_str_count("banana", "a"));
    host_str_len(s)
}
