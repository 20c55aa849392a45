// A limit or constant that no type has stops the compile instead of
// reading as a number.
fn main() {
    let a = f64::LARGEST;
    let b = Widget::MIN;
    let c = Widget::MAX;
    println!("{} {} {}", a, b, c);
}
