// Putting '\0' into a String stops the program: the text would end there.
fn main() {
    let mut line = String::from("ab");
    println!("{}", line);
    line.push('\0');
    line.push('c');
    println!("{} {}", line, line.len());
}
