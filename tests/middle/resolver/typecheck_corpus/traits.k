
struct Square { side: i64 }
struct Rect { w: i64, h: i64 }

impl Area for Square {
    fn area(&self) -> i64 { self.side * self.side }
}

impl Area for Rect {
    fn area(&self) -> i64 { self.w * self.h }
}

fn main() -> i64 {
    let s = Square { side: 3 };
    let r = Rect { w: 2, h: 5 };
    s.area() + r.area()
}
