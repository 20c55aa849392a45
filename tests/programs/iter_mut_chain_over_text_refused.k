fn main() {
    let mut names = vec!["ann".to_string(), "bob".to_string()];
    names.iter_mut().for_each(|s| s.push_str("!"));
    println!("{:?}", names);
}
