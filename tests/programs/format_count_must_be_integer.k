// A width taken from an argument must be a number: `{:<1$}` here points
// at the text "ab", whose address would be read as the width.
fn main() {
    println!("[{:>7.2}] [{:^7}] [{:<1$}]", 3.14159, "ab", 5);
}
