// A type parameter named by the elements of a `&[&T]` parameter is what
// they refer to: a trait object for a slice of `&dyn Tr`, a struct for a
// slice of `&Struct`. Each call runs the instance of its own type.
trait Shape { fn area(&self) -> i64; }
struct Square { side: i64 }
struct Rect { w: i64, h: i64 }
impl Shape for Square { fn area(&self) -> i64 { self.side * self.side } }
impl Shape for Rect { fn area(&self) -> i64 { self.w * self.h } }

fn total<T: Shape + ?Sized>(shapes: &[&T]) -> i64 {
    let mut sum = 0;
    for s in shapes { sum += s.area(); }
    sum
}

fn largest<T: Shape + ?Sized>(shapes: &[&T]) -> i64 {
    shapes.iter().map(|s| s.area()).max().unwrap_or(0)
}

fn main() {
    let sq = Square { side: 3 };
    let r = Rect { w: 2, h: 5 };
    let mixed: Vec<&dyn Shape> = vec![&sq, &r, &sq];
    println!("{} {}", total(&mixed), largest(&mixed));
    let squares: [&Square; 2] = [&sq, &sq];
    println!("{} {}", total(&squares), largest(&squares));
    let rects = vec![&r];
    println!("{}", total(&rects));
}
