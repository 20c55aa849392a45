fn main() {
    let parts: Vec<&str> = "a-b_c".split(['-', '_']).collect();
    println!("{:?}", parts);
}
