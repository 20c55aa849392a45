// A borrowed struct field is the field itself: writes through `&mut s.f`
// reach the struct, also from a method through `self` and through a nested
// struct, and `&s.f` reads the field.
struct Counter { hits: i64, misses: i64 }
struct Pair { left: Counter, right: Counter }

fn bump(x: &mut i64) { *x += 1; }
fn read(x: &i64) -> i64 { *x }

impl Counter {
    fn hit(&mut self) { bump(&mut self.hits); }
    fn peek(&self) -> i64 { read(&self.misses) }
}

fn main() -> i64 {
    let mut c = Counter { hits: 0, misses: 7 };
    bump(&mut c.hits);
    bump(&mut c.hits);
    c.hit();
    println(c.hits * 10 + c.misses);
    println(c.peek());

    let mut p = Pair { left: Counter { hits: 1, misses: 2 }, right: Counter { hits: 3, misses: 4 } };
    bump(&mut p.right.misses);
    println(p.left.misses * 10 + p.right.misses);

    let r = &mut c.misses;
    *r = 40;
    println(c.misses);
    c.hits
}
