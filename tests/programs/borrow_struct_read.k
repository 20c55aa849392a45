// A struct travels as its address: a borrow of it is that address, read by
// a method through `&self` and by a free function through `&Rect`, and
// changed through `&mut`.
struct Rect { w: i64, h: i64 }

impl Rect {
    fn area(&self) -> i64 { self.w * self.h }
    fn grow(&mut self, by: i64) {
        self.w += by;
        self.h += by;
    }
}

fn perimeter(r: &Rect) -> i64 { 2 * (r.w + r.h) }

fn widest(a: &Rect, b: &Rect) -> i64 {
    if a.w > b.w { a.w } else { b.w }
}

fn main() -> i64 {
    let mut r = Rect { w: 3, h: 4 };
    let s = Rect { w: 5, h: 1 };
    println(r.area());
    println(perimeter(&r));
    println(widest(&r, &s));
    r.grow(2);
    println(r.area());
    println(perimeter(&r));
    r.w
}
