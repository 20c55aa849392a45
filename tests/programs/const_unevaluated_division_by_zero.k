// A constant that cannot be computed while compiling is computed where it is
// used, so its division by zero stops the program instead of reading 0.
const X: i64 = 10 / 0;

fn main() -> i64 {
    X
}
