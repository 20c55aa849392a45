// A function declared inside a body, named like a function elsewhere, is
// the one its block calls; a binding of the same name (a parameter, a
// closure's parameter, a `let`, a pattern, a loop's variable) hides it in
// that binding's scope.
fn show(v: i64) { println!("{}", v); }
fn f(x: i64) -> i64 { x * 3 }

struct Grid { n: i64 }
impl Grid {
    fn total(&self) -> i64 {
        fn f(x: i64) -> i64 { x * 5 }
        f(self.n)
    }
}

fn other() -> i64 {
    fn f(x: i64) -> i64 { x * 7 }
    f(1)
}

fn main() {
    fn f(x: i64) -> i64 { x * 2 }
    let g = |f: i64| show(f);
    g(10);
    println!("call: {}", f(1));
    fn twice(f: i64) -> i64 { f + f }
    println!("parameter: {}", twice(4));
    fn uses(x: i64) -> i64 { f(x) + 1 }
    println!("helper calls helper: {}", uses(5));
    for f in 0..2 {
        println!("loop variable: {}", f);
    }
    if let Some(f) = Some(30) {
        println!("if let: {}", f);
    }
    match (40, 1) {
        (f, 1) => println!("match arm: {}", f),
        _ => println!("no"),
    }
    let (f, _) = (50, 0);
    println!("let pattern: {}", f);
    {
        fn f(x: i64) -> i64 { x * 11 }
        println!("inner block: {}", f(1));
    }
    println!("other: {}, method: {}, outer: {}", other(), Grid { n: 2 }.total(), crate::f(1));
}
