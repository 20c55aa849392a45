// A method kivo's library lacks is refused with a code, not left to the linker.
fn main() {
    let s = "abc";
    println!("{}", s.escape_unicode());
}
