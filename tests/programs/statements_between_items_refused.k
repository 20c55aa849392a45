// A setting written as a `let` between the functions, as a script would:
// Rust has no statements at module level (a `const` is the item for it),
// so the program is refused rather than run without the line.
let limit = 3;

fn count_to(n: i64) -> i64 {
    let mut total = 0;
    for k in 1..=n {
        total += k;
    }
    total
}

fn main() {
    println!("{}", count_to(4));
}
