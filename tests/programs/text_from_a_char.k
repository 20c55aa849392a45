// `String::from` of a char is the one-letter text, as `to_string` gives it.
fn main() {
    let c = 'q';
    let mut s = String::from(c);
    s.push_str(&String::from('é'));
    let letters: Vec<String> = "ab".chars().map(String::from).collect();
    println!("{} {} {:?}", s, s.len(), letters);
}
