fn main() {
    println!("before");
    print!("no newline");
    std::process::exit(3);
}
