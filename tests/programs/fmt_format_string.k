// format! gives the text println! would print, as a str value.
fn label(n: i64) -> str { format!("item #{}", n) }

fn main() -> i64 {
    let s: str = format!("{} + {} = {}", 2, 3, 2 + 3);
    println!("{}", s);
    let plain: str = format!("no holes");
    println_str(plain);
    let empty: str = format!("");
    println!("[{}] has {} bytes", empty, host_str_len(empty));
    println!("{} / {}", label(1), label(22));
    let nested: str = format!("<{}>", format!("{}{}", true, 'x'));
    println!("{}", nested);
    host_str_len(s)
}
