// Values that are not numbers, used where a number is needed: each line
// would compute from an address (or read through a number taken for one),
// so the compile stops with its code instead.
fn f() -> i64 { 1 }
fn option_times(n: i64) -> i64 { Some(n) * 2 }
fn option_minus(n: i64) -> i64 { Some(n) - 5 }
fn result_plus(k: i64) -> i64 {
    let r: Result<i64, i64> = Ok(k);
    r + 1
}
fn closure_times() -> i64 {
    let c = |a: i64| a + 1;
    c * 2
}
fn constructor_times() -> i64 { Some * 2 }
fn constructor_branch(on: bool) -> i64 {
    if on { Some } else { 0 }
}
fn function_indexed() -> i64 {
    f[100000] = 1;
    0
}
fn option_indexed() -> i64 {
    let a = Some(3);
    a[0]
}
fn integer_tried() -> Option<i64> {
    let x = 5;
    let y = x?;
    Some(y)
}
fn integer_indexed() -> i64 {
    let x = 5;
    x[1]
}
fn integer_stored_through() -> i64 {
    let mut x = 5;
    *x = 2;
    x
}
fn integer_field() -> i64 {
    let x = -5;
    x.f
}
fn main() -> i64 {
    println(option_times(1) + option_minus(2) + result_plus(3) + closure_times() + constructor_times());
    println(constructor_branch(true) + function_indexed() + option_indexed() + integer_indexed());
    println(integer_tried().unwrap() + integer_stored_through() + integer_field());
    0
}
