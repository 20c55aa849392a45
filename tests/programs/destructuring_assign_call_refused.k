fn pair() -> (i32, i32) { (8, 9) }
fn main() {
    let mut a = 1;
    (a, _) = pair();
    println!("{}", a);
}
