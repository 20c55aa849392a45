fn main() {
    let word = "héllo";
    println!("{}", &word[0..1]);
    println!("{}", &word[0..2]);
}
