// A number has neither fields nor elements: both are refused before it runs.
fn main() -> i64 {
    let a = 5.count;
    a + 7[1]
}
