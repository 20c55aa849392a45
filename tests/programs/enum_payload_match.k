enum Shape {
    Circle(i64),
    Rect(i64, i64),
    Tri { base: i64, height: i64 },
    Empty,
}

fn area(s: Shape) -> i64 {
    match s {
        Shape::Circle(r) => 3 * r * r,
        Shape::Rect(w, h) => w * h,
        Shape::Tri { base, height } => base * height / 2,
        Shape::Empty => 0,
    }
}

fn describe(s: Shape) -> i64 {
    match s {
        Shape::Rect(w, h) if w == h => 1,
        Shape::Rect(_, _) => 2,
        Shape::Circle(_) => 3,
        _ => 4,
    }
}

fn grow(s: Shape, k: i64) -> Shape {
    match s {
        Shape::Circle(r) => Shape::Circle(r + k),
        Shape::Rect(w, h) => Shape::Rect(w + k, h + k),
        Shape::Tri { base, height } => Shape::Tri { base: base + k, height: height + k },
        Shape::Empty => Shape::Empty,
    }
}

fn main() -> i64 {
    let shapes = [Shape::Circle(2), Shape::Rect(3, 4), Shape::Tri { base: 6, height: 5 }, Shape::Empty, Shape::Rect(5, 5)];
    let mut total = 0;
    for s in shapes {
        let a = area(s);
        println(a);
        total = total + a;
    }
    println(total);
    println(describe(Shape::Rect(2, 2)));
    println(describe(Shape::Rect(2, 3)));
    println(describe(Shape::Circle(9)));
    println(describe(Shape::Empty));
    let bigger = grow(Shape::Rect(1, 2), 10);
    println(area(bigger));
    println(area(grow(Shape::Tri { base: 2, height: 2 }, 2)));
    if Shape::Circle(3) == Shape::Circle(3) { println("same circles"); }
    if Shape::Circle(3) != Shape::Circle(4) { println("different radii"); }
    if Shape::Circle(3) != Shape::Rect(3, 3) { println("different variants"); }
    if Shape::Empty == Shape::Empty { println("empties"); }
    if let Shape::Rect(w, h) = bigger { println(w + h); }
    total
}
