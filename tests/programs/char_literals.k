fn upper(c: char) -> bool { c >= 'A' && c <= 'Z' }
fn main() -> i64 {
    let c: char = 'Q';
    let d = 'é';
    println!("{} {} {}", c, d, upper(c));
    let s = "a,b,c";
    println!("{}", s.contains(','));
    println!("{}", format!("{}-{}", 'x', 'y'));
    if upper('z') { 1 } else { 0 }
}
