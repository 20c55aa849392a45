// A #[test] function is left out of the program, as rustc leaves it out of
// a build that is not a test build: calling it finds no function.
#[test]
fn parse() -> i64 { 4 }

fn main() {
    println!("{}", parse());
}
