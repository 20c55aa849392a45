// A method numbers do not have: called by its name it would reach a C
// library function of that name with the wrong registers.
fn main() {
    let n: i64 = 16;
    println!("{}", n.sqrt());
}
