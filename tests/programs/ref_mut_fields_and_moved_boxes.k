// Names bound `ref mut` (or through a `&mut`) to a struct's or a tuple's
// parts keep their places, in a `let`, a `match` and an `if let`; a box
// moved to another name is still the box, so `*b = v` gives it a value.
#[derive(Debug)]
struct P { x: i32, y: i32 }
#[derive(Debug)]
struct Q { name: String, p: P }

fn reset(q: &mut Q) {
    let Q { name, p } = q;
    name.push('!');
    p.x = 0;
}
fn bump(p: &mut P) {
    let P { x, y } = p;
    *x += 1;
    *y += 1;
}

fn main() {
    let mut p = P { x: 3, y: 4 };
    { let P { x: _, y: ref mut y } = p; *y = 1; }
    println!("{:?}", p);
    match p { P { x: ref mut x, .. } => *x += 10 }
    if let P { y: ref mut yy, .. } = p { *yy *= 5; }
    println!("{:?}", p);
    { let P { x, y } = &mut p; *x = 7; *y += 1; }
    bump(&mut p);
    println!("{:?}", p);

    let mut q = Q { name: String::from("q"), p: P { x: 1, y: 2 } };
    reset(&mut q);
    { let Q { name: ref mut n, .. } = q; n.push_str("?"); }
    println!("{:?}", q);
    { let Q { p: ref mut pp, .. } = q; pp.y = 5; }
    println!("{:?}", q);
    { let Q { p: ref mut pp, .. } = q; *pp = P { x: 0, y: 0 }; }
    match q { Q { p: P { x: ref mut deep, .. }, .. } => *deep = 42 }
    println!("{:?}", q);

    let mut t = (1, String::from("a"));
    match t { (ref mut a, ref mut s) => { *a += 1; s.push('b'); } }
    let (ref mut a, _) = t;
    *a *= 10;
    println!("{:?}", t);

    let a = Box::new(5u32);
    let mut b = a;
    *b = 4;
    println!("{}", b);
    let c = Box::new(P { x: 1, y: 1 });
    let mut d = c;
    d.x = 9;
    println!("{:?}", d);
    let e: Box<i64> = Box::new(-3);
    let mut f = e;
    *f *= 2;
    let g = f;
    println!("{}", g);
}
