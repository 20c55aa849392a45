// Assertions of every form that hold, then an unreachable! that fires.
#[derive(Debug, PartialEq)]
enum Light { Red, Yellow, Green }

fn next(l: &Light) -> Light {
    match l {
        Light::Red => Light::Green,
        Light::Green => Light::Yellow,
        Light::Yellow => Light::Red,
    }
}

fn code(n: u32) -> &'static str {
    match n % 3 {
        0 => "zero",
        1 => "one",
        2 => "two",
        _ => unreachable!(),
    }
}

fn later(n: u32) -> u32 {
    if n > 100 { todo!("numbers above {}", 100) }
    n * 2
}

fn main() {
    let mut l = Light::Red;
    for _ in 0..4 { l = next(&l); }
    assert_ne!(l, Light::Red, "the light went round to {:?}", l);
    debug_assert!(l == Light::Green);
    debug_assert_eq!(later(21), 42);
    debug_assert_ne!(code(4), "zero");
    println!("{:?} {} {} {}", l, code(7), code(9), later(5));
    let stage = 3;
    match stage {
        1 | 2 => println!("early"),
        _ => unreachable!("stage {} has no handler", stage),
    }
    println!("not reached");
}
