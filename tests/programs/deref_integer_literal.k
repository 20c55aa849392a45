// A number is not an address: reading through one is refused before it runs.
fn main() -> i64 {
    *5
}
