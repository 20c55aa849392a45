// assert! with a message of its own, and assertions that hold, in one run:
// each failing form is in its own function, called last.
fn check(n: i64) -> i64 {
    assert!(n > 0, "n must be positive, got {}", n);
    n
}

fn main() -> i64 {
    let name: str = "kivo";
    assert_eq!(2 + 2, 4);
    assert!(true);
    assert!(host_str_len(name) == 4, "length");
    println!("held");
    check(3) + check(0 - 2)
}
