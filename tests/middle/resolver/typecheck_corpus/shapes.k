enum Shape {
    Circle(i64),
    Rect(i64, i64),
    Line(i64),
    Empty,
}

fn area(s: &Shape) -> i64 {
    match s {
        Shape::Circle(r) => 3 * r * r,
        Shape::Rect(w, h) => w * h,
        Shape::Line(n) => n,
        Shape::Empty => 0,
    }
}

fn describe(s: Shape) -> i64 {
    match s {
        Shape::Rect(w, h) if w == h => 1,
        Shape::Rect(_, _) => 2,
        _ => 3,
    }
}

fn main() -> i64 {
    let shapes = [Shape::Circle(2), Shape::Rect(3, 4), Shape::Line(7), Shape::Empty];
    let mut total = 0;
    for s in shapes {
        total += area(&s);
    }
    println(total);
    println(describe(Shape::Rect(2, 2)));
    total
}
