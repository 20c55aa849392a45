// `let` of a bare `None` would not learn its payload from a later store:
// the type must be written.
fn main() {
    let mut label = None;
    label = Some("ready".to_string());
    println!("{:?}", label);
}
