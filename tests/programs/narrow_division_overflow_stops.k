// i32::MIN / -1 is past i32: the program stops rather than wrap it back.
fn halve_or_flip(x: i32, by: i32) -> i32 {
    x / by
}

fn main() {
    println!("{} {}", halve_or_flip(-8, 2), halve_or_flip(-8, -1));
    println!("{:?}", i32::MIN.checked_div(-1));
    println!("{}", halve_or_flip(i32::MIN, -1));
}
