// Functions marked #[test] are not part of the program that runs, nor is a
// copy of them: a function of the program named `test_` and a test's name
// stays its own, with its own result.
fn add(a: i64, b: i64) -> i64 { a + b }

fn test_parse() { println!("self-check"); }

#[test]
fn parse() { assert_eq!(add(2, 2), 5); }

fn test_check_add() -> i64 { add(1, 1) }

#[test]
fn check_add() {
    println!("{}", add(2, 3));
    panic!("a test runs only in a test build");
}

fn main() {
    test_parse();
    println!("{}", test_check_add());
}
