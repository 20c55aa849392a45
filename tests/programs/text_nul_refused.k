// A text ends at its first zero byte, so a literal holding '\0' inside a
// string is refused rather than cut short.
fn main() {
    let record = "name\0value";
    println!("{}", record.len());
}
