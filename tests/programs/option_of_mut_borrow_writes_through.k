// An option of a `&mut` holds the place it borrows: every write through the
// name a pattern binds reaches the variable, element or field borrowed, as do
// writes through a borrow of a tuple's part.
struct Point { x: i64, y: f64 }
struct Holder { pair: (i64, i64), items: Vec<i64> }

fn add_ten(o: Option<&mut i64>) {
    match o {
        Some(x) => *x += 10,
        None => {}
    }
}

fn nudge(o: Option<&mut Point>) {
    if let Some(p) = o {
        p.x += 1;
        p.y *= 2.0;
    }
}

fn set_to(r: &mut i64, v: i64) { *r = v; }

fn main() {
    let mut a = 5;
    {
        let r: Option<&mut i64> = Some(&mut a);
        if let Some(x) = r { *x += 1; }
    }
    add_ten(Some(&mut a));
    add_ten(None);
    let r = Some(&mut a);
    match r { Some(x) => *x *= 2, None => {} }
    println!("a = {}", a);

    let mut o: Option<i64> = Some(3);
    if let Some(x) = o.as_mut() { *x += 4; }
    let mut f = 1.0;
    if let Some(x) = Some(&mut f) { *x = 2.5; }
    println!("{:?} {}", o, f);

    let mut v = vec![1, 2, 3];
    let mut arr = [1, 2, 3];
    if let Some(x) = Some(&mut v[1]) { *x = 20; }
    add_ten(Some(&mut arr[2]));
    println!("{:?} {:?}", v, arr);

    let mut p = Point { x: 1, y: 1.5 };
    nudge(Some(&mut p));
    match Some(&mut p.x) { Some(x) => *x = 9, None => {} }
    println!("{} {}", p.x, p.y);

    let mut t = (1, 2);
    add_ten(Some(&mut t.1));
    set_to(&mut t.0, 7);
    { let r = &mut t.1; *r += 100; }
    println!("{:?}", t);

    let mut h = Holder { pair: (1, 2), items: vec![1] };
    if let Some(x) = Some(&mut h.pair.0) { *x = 50; }
    if let Some(items) = Some(&mut h.items) { items.push(2); }
    add_ten(Some(&mut h.items[0]));
    println!("{:?} {:?}", h.pair, h.items);
}
