fn main() {
    let line = "ab1cd";
    // Read as text, the closure's address would be searched for.
    if line.contains(|c: char| c.is_ascii_digit()) {
        println!("has a digit");
    }
}
