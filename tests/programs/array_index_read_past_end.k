// Reading one past the end stops the program after what it printed so far.
fn main() -> i64 {
    let a = [10, 20, 30];
    let mut i = 0;
    while i <= 3 {
        println(a[i]);
        i = i + 1;
    }
    0
}
