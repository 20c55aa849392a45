struct Square { side: i64 }
struct Rect { w: i64, h: i64 }

impl Square {
    fn new(side: i64) -> Square { Square { side: side } }
    fn area(&self) -> i64 { self.side * self.side }
    fn scaled(&self, k: i64) -> Square { Square::new(self.side * k) }
}

impl Rect {
    fn new(w: i64, h: i64) -> Rect { Rect { w: w, h: h } }
    fn area(&self) -> i64 { self.w * self.h }
    fn double_area(&self) -> i64 { self.area() * 2 }
}

fn area(n: i64) -> i64 { n + 1 }

fn total(s: Square, r: Rect) -> i64 { s.area() + r.area() }

fn main() -> i64 {
    let s = Square::new(3);
    let r = Rect::new(4, 5);
    println(s.area());
    println(r.area());
    println(area(10));
    println(r.double_area());
    println(s.scaled(2).area());
    println(Rect { w: 2, h: 8 }.area());
    println(total(Square::new(2), Rect::new(1, 1)));
    0
}
