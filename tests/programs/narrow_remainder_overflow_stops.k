// i32::MIN % -1 stops the program too, though the remainder itself would
// be 0; other remainders of the narrow widths keep the dividend's sign.
fn wrap_index(at: i32, len: i32) -> i32 {
    at % len
}

fn main() {
    let small: i8 = -128;
    println!("{} {} {} {}", wrap_index(-7, 3), wrap_index(7, -1), wrap_index(i32::MIN, 3), small % 2);
    println!("{}", wrap_index(i32::MIN, -1));
}
