// An option reached through a `&mut` it is held by (a parameter, a local
// borrow, an element of `iter_mut()`) and matched by `Some(x)` binds x to
// the place inside it: writes through x reach the option. A tuple inside
// an option changes in place as a struct does.
fn bump(o: &mut Option<i32>) {
    if let Some(x) = o {
        *x += 1;
    }
}

fn scale(o: &mut Option<f64>, k: f64) -> bool {
    match o {
        Some(v) => {
            *v *= k;
            true
        }
        None => false,
    }
}

fn fill(slots: &mut Vec<Option<u8>>) {
    for slot in slots.iter_mut() {
        match slot {
            Some(x) => *x *= 2,
            None => *slot = Some(0),
        }
    }
}

fn main() {
    let mut a = Some(5);
    bump(&mut a);
    let r = &mut a;
    if let Some(x) = r {
        *x += 10;
    }
    println!("{:?}", a);

    let mut f = Some(1.5);
    let mut none: Option<f64> = None;
    println!("{} {} {:?} {:?}", scale(&mut f, 3.0), scale(&mut none, 3.0), f, none);

    let mut v = vec![Some(1), None, Some(3)];
    fill(&mut v);
    println!("{:?}", v);

    let mut t: Option<(i32, i32)> = Some((1, 2));
    if let Some(p) = t.as_mut() {
        p.0 += 5;
    }
    if let Some((a, b)) = &mut t {
        *a += 100;
        *b += 200;
    }
    match t {
        Some(ref mut p) => p.1 = -p.1,
        None => {}
    }
    println!("{:?}", t);
}
