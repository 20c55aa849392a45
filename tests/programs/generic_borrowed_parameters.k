// A generic function's `&T` parameter is read through the borrow for every
// T: numbers of each width, floats, bool, char and structs.
#[derive(Debug, Clone, Copy, PartialEq)]
struct Pt { x: i32, y: i32 }

fn g<T: Copy>(n: &T) -> T { *n }
fn larger<T: PartialOrd + Copy>(a: &T, b: &T) -> T { if *a > *b { *a } else { *b } }
fn same<T: PartialEq>(a: &T, b: &T) -> bool { *a == *b }
fn show<T: std::fmt::Debug>(v: &T) -> String { format!("<{:?}>", v) }

fn main() {
    let x = 42;
    let small: i32 = -7;
    let byte: u8 = 200;
    let f = 2.5;
    let flag = true;
    let c = 'q';
    let p = Pt { x: 1, y: 2 };
    println!("{} {} {} {} {} {} {:?}", g(&x), g(&small), g(&byte), g(&f), g(&flag), g(&c), g(&p));
    println!("{} {} {}", larger(&3, &9), larger(&small, &4), larger(&1.5, &0.5));
    println!("{} {} {}", same(&x, &42), same(&p, &Pt { x: 1, y: 3 }), same(&c, &'q'));
    println!("{} {} {}", show(&x), show(&f), show(&p));
    let copy = g(&p);
    println!("{}", copy.x + copy.y);
}
