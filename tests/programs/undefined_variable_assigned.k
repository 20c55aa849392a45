// Assigning to a name without `let` is an undefined variable too.
fn main() -> i64 {
    let mut count = 0;
    for i in 0..3 { count += i; }
    cuont = count * 2;
    count
}
