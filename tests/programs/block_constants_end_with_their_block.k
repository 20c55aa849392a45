// A constant declared in a block lasts to the block's end and hides what
// has its name until then: a top-level constant, a variable, another one.
const W: i64 = 1;
const NAME: &str = "outer";
fn main() {
    {
        const W: i64 = 99;
        println!("inner W {}", W);
    }
    println!("outer W {}", W);
    let W = 10;
    {
        const W: i64 = 42;
        println!("const hides let: {}", W);
    }
    println!("let back: {}", W);
    for i in 0..2 {
        const NAME: &str = "loop";
        println!("{} {}", NAME, i);
    }
    println!("{}", NAME);
    let f = |x: i64| { const K: i64 = 3; x * K };
    println!("{}", f(5));
}
