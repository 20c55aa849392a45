// Writes through `&mut` borrows, `&mut &mut`, a `&mut` borrowed again, a box, `ref mut`
// patterns, a closure that captures by `&mut`, cells behind `&`, and a `&mut` held by a
// binding not declared `mut`: each reaches the value it names.
use std::cell::{Cell, RefCell};

struct Inner {
    v: i64,
}

struct Holder {
    v: i64,
    inner: Inner,
    items: Vec<i64>,
}

struct Slot<'a> {
    target: &'a mut i64,
}

impl Holder {
    fn bump(&mut self) {
        self.v += 1;
    }

    fn bump_twice(&mut self) {
        self.bump();
        self.bump();
    }

    fn total(&self) -> i64 {
        self.v + self.inner.v + self.items.iter().sum::<i64>()
    }
}

fn set_through(h: &mut Holder) {
    h.v = 5;
    h.inner.v = 7;
    h.items.push(3);
}

fn set_through_twice(h: &mut &mut Holder) {
    h.v += 100;
    h.items.push(4);
}

fn rebind(h: &mut Holder) {
    let r = &mut *h;
    r.v += 1;
    r.items[0] = 9;
}

fn set_value(x: &mut i64) {
    *x = 42;
}

fn fill(v: &mut Vec<i64>) {
    v.push(1);
    v[0] = 10;
}

fn fill_slice(s: &mut [i64]) {
    s[1] = 11;
}

fn main() {
    let mut h = Holder { v: 1, inner: Inner { v: 2 }, items: Vec::new() };
    set_through(&mut h);
    println!("through &mut: {} {} {:?}", h.v, h.inner.v, h.items);
    {
        let mut r = &mut h;
        set_through_twice(&mut r);
    }
    rebind(&mut h);
    h.bump_twice();
    println!("rebound and methods: {} {:?} total {}", h.v, h.items, h.total());

    let mut x = 1;
    set_value(&mut x);
    let r = &mut x;
    *r += 1;
    println!("through a &mut binding: {}", x);

    let mut values = Vec::new();
    fill(&mut values);
    values.push(2);
    fill_slice(&mut values);
    println!("vector: {:?}", values);

    let mut boxed = Box::new(Inner { v: 3 });
    boxed.v += 1;
    println!("box: {}", boxed.v);

    let mut pair = (1, 2);
    {
        let (ref mut a, _) = pair;
        *a += 5;
    }
    match h.inner {
        Inner { ref mut v } => *v += 1,
    }
    println!("ref mut: {:?} {}", pair, h.inner.v);

    let mut count = 0;
    let mut inc = || count += 1;
    inc();
    inc();
    println!("closure: {}", count);

    let y = 1;
    let y = y + 1;
    let Some(mut n) = Some(y) else { return };
    n += 1;
    println!("shadowed and let-else: {} {}", y, n);

    let c = Cell::new(1);
    let rc = &c;
    rc.set(rc.get() + 1);
    let cell = RefCell::new(vec![1]);
    let shared = &cell;
    shared.borrow_mut().push(2);
    println!("cells: {} {:?}", c.get(), cell.borrow());

    let mut z = 7;
    let slot = Slot { target: &mut z };
    *slot.target += 1;
    println!("a &mut held by a binding not declared mut: {}", z);
}
