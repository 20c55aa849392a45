// A [dynamic] array's pop gives the element where it is not matched or unwrapped;
// a Rust vector's pop stays an option, also under `?`.
fn top(v: &mut Vec<i64>) -> Option<i64> { let x = v.pop()?; Some(x * 10) }
fn main() -> i64 {
    let mut odds = [dynamic]i64 { 1, 3, 5 };
    odds.push(7);
    let t = odds.pop();
    println(t);
    println(odds.pop().unwrap());
    match odds.pop() { Some(x) => println(x), None => println(0) }
    let mut w = vec![1, 2];
    let p = w.pop();
    println!("{:?} {:?} {:?}", p, top(&mut w), top(&mut w));
    0
}
