// A `for mut` variable changed in the body is the body's own copy: the
// range still gives each of its values in turn.
fn main() {
    for mut x in 0..3 {
        x += 10;
        print!("{} ", x);
    }
    println!();
    for mut x in 250u8..=u8::MAX {
        x = x.wrapping_add(10);
        print!("{} ", x);
    }
    println!();
    let mut total = 0;
    for mut i in 1..=4 {
        if i % 2 == 0 { i *= 100; }
        total += i;
    }
    println!("{}", total);
}
