// A `;` after a block-like statement is an empty statement, as in Rust.
fn main() {
    let x = 3;
    match x { 3 => println!("three"), _ => println!("other") };
    println!("after");
    if x > 1 { println!("a"); };
    for i in 0..2 { println!("{}", i); };
    while false {};
    { println!("blk"); };
    println!("{} {} {}", sign(-4), sign(0), sign(9));
}
fn sign(x: i32) -> i32 {
    if x < 0 { return -1; };
    match x { 0 => return 0, _ => {} };
    1
}
