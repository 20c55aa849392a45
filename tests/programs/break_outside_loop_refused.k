// `break` where no loop is: the search was meant to be a loop but is an
// `if`. Rust refuses the `break`; running on past it would print a wrong
// position.
fn main() {
    let v = vec![4, 8, 15, 16];
    let mut at = 0;
    if v[at] != 15 {
        at += 1;
        break;
    }
    println!("{}", at);
}
