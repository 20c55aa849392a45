struct Point { x: i64, y: i64 }

fn quadrant(p: Point) -> i64 {
    match p {
        Point { x: 0, y: 0 } => 0,
        Point { x, y: 0 } => 10 + x,
        Point { x: 0, .. } => 20,
        Point { x, y } if x > 0 && y > 0 => 1,
        Point { x, .. } if x < 0 => 2,
        _ => 3,
    }
}

fn classify(pair: (i64, i64)) -> i64 {
    match pair {
        (0, 0) => 0,
        (0, _) => 1,
        (_, 0) => 2,
        (a, b) if a == b => 3,
        (a, b) => a - b,
    }
}

fn bucket(n: i64) -> i64 {
    match n {
        1 | 2 | 3 => 1,
        4..=9 => 2,
        10 | 20 | 30 => 3,
        _ => 4,
    }
}

fn main() -> i64 {
    println(quadrant(Point { x: 0, y: 0 }));
    println(quadrant(Point { x: 7, y: 0 }));
    println(quadrant(Point { x: 0, y: 5 }));
    println(quadrant(Point { x: 2, y: 3 }));
    println(quadrant(Point { x: -2, y: 3 }));
    println(quadrant(Point { x: 2, y: -3 }));
    println(classify((0, 0)));
    println(classify((0, 4)));
    println(classify((4, 0)));
    println(classify((5, 5)));
    println(classify((9, 4)));
    let nested = ((1, 2), (3, 4));
    let ((a, b), (c, d)) = nested;
    println(a * 1000 + b * 100 + c * 10 + d);
    match nested {
        ((1, x), (_, 4)) => println(x),
        _ => println("no"),
    }
    let Point { x, y } = Point { x: 8, y: 9 };
    println(x + y);
    println(bucket(2));
    println(bucket(7));
    println(bucket(20));
    println(bucket(21));
    0
}
