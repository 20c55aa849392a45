// A failing assert! of a condition that is not a comparison says only the
// fixed words.
fn main() {
    let v = vec![1];
    assert!(!v.is_empty());
    println!("held");
    assert!(v.is_empty());
    println!("not reached");
}
