// An option of a `&mut String` would hold the text as it was: a change made
// through it never reaches the variable, so building one is refused.
fn shout(o: Option<&mut String>) {
    if let Some(s) = o { s.push_str("!"); }
}

fn main() {
    let mut greeting = String::from("hi");
    shout(Some(&mut greeting));
    let mut names = vec![String::from("ann")];
    if let Some(n) = Some(&mut names[0]) { n.push('e'); }
    println!("{} {:?}", greeting, names);
}
