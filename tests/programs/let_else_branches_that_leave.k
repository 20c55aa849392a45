// Each `else` of a `let ... else` leaves in its own way: `return`, `continue`,
// `break`, a `-> !` function, a macro that returns, `unreachable!`, `exit`.
fn fail(m: &str) -> ! { panic!("{}", m) }
macro_rules! bail { () => { return -1 }; }
fn a(o: Option<i32>) -> i32 { let Some(x) = o else { return 0; }; x }
fn b(v: &[i32]) -> i32 { let mut t = 0; for &n in v { let 1..=9 = n else { continue }; t += n; } t }
fn c(o: Option<i32>) -> i32 { let Some(x) = o else { fail("none") }; x }
fn d(o: Option<i32>) -> i32 { let Some(x) = o else { bail!() }; x }
fn e(o: Option<i32>) -> i32 { let Some(x) = o else { println!("no"); if true { return 5 } else { return 6 } }; x }
fn f(r: Result<i32, String>) -> Result<i32, String> { let Ok(x) = r else { return Err("bad".into()); }; Ok(x) }
fn g(o: Option<i32>) -> i32 { let Some(x) = o else { unreachable!() }; x }
fn h(o: Option<i32>) -> i32 { let Some(x) = o else { std::process::exit(3) }; x }
fn i(v: Vec<Option<i32>>) -> i32 { let mut s = 0; for o in v { let Some(x) = o else { break }; s += x; } s }
fn j(o: Option<(i32, i32)>) -> i32 { let Some((p, q)) = o else { eprintln!("none"); return -2; }; p + q }
fn main() {
    println!("{} {} {} {} {}", a(Some(1)), a(None), b(&[1, 20, 3]), c(Some(4)), d(None));
    println!("{} {:?} {} {} {} {}", e(None), f(Ok(3)), g(Some(7)), h(Some(8)), i(vec![Some(1), Some(2), None, Some(9)]), j(None));
}
