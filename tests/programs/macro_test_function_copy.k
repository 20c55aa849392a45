fn add(a: i64, b: i64) -> i64 { a + b }

#[test]
fn check_add() {
    println!("{}", add(2, 3));
    assert_eq!(add(2, 3), 5);
}

#[inline(always)]
fn main() -> i64 {
    test_check_add();
    7
}
