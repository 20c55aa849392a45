// A failed assert_eq! shows both sides as `{:?}` does: text in quotes,
// enum variants by name.
#[derive(Debug, Clone, Copy, PartialEq)]
enum Dir { North, East }

fn main() {
    let name = "ab";
    assert_eq!(name, "ab");
    assert_eq!(Dir::North, Dir::North);
    println!("equal so far");
    let turned = Dir::East;
    assert_eq!(Dir::North, turned, "turned {} time", 1);
    println!("not reached");
}
