use std::ops::Deref;

#[derive(Clone, Copy)]
struct Meters(i64);

impl Deref for Meters {
    type Target = i64;
    fn deref(&self) -> &i64 { &self.0 }
}

fn main() {
    let m = Meters(5);
    let raw: i64 = *m;
    println!("{}", raw + 1);
}
