use std::ops::Deref;

#[derive(Clone, Copy)]
struct Meters(i64);

impl Deref for Meters {
    type Target = i64;
    fn deref(&self) -> &i64 { &self.0 }
}

impl Meters {
    fn doubled(&self) -> i64 { let copy = *self; copy.0 * 2 }
}

fn through(m: &Meters) -> i64 { (*m).0 }

fn main() {
    let m = Meters(5);
    let r = &m;
    // `*` of a borrow is the value, not its target.
    println!("{} {} {} {}", through(&m), (*r).0, m.doubled(), *m.deref());
}
