// A name bound in every alternative of an or-pattern, matched through
// `&mut`, writes to the field of whichever variant matched; an arm may be
// a `for` or `while` loop.
#[derive(Debug, Clone, Copy, PartialEq)]
enum Color {
    Plain,
    Rgb(u8, u8, u8),
}

#[derive(Debug)]
enum Shape {
    Circle { r: f64, color: Color },
    Rect { w: f64, h: f64, color: Color },
    Group(Vec<Shape>),
}

impl Shape {
    fn grow(&mut self, by: f64) {
        match self {
            Shape::Circle { r: side, .. } | Shape::Rect { w: side, .. } => *side += by,
            Shape::Group(items) => for s in items.iter_mut() { s.grow(by) },
        }
    }
    fn paint(&mut self, c: Color) {
        match self {
            Shape::Circle { color, .. } | Shape::Rect { color, .. } => *color = c,
            Shape::Group(items) => {
                let mut k = 0;
                while k < items.len() {
                    items[k].paint(c);
                    k += 1;
                }
            }
        }
    }
    fn count(&self) -> usize {
        match self {
            Shape::Group(items) => items.iter().map(|s| s.count()).sum(),
            _ => 1,
        }
    }
}

fn main() {
    let mut scene = Shape::Group(vec![
        Shape::Circle { r: 1.0, color: Color::Plain },
        Shape::Rect { w: 2.0, h: 5.0, color: Color::Rgb(9, 9, 9) },
        Shape::Group(vec![Shape::Circle { r: 0.5, color: Color::Plain }]),
    ]);
    scene.grow(1.5);
    scene.paint(Color::Rgb(1, 2, 3));
    println!("{:?}", scene);
    let mut lone = Shape::Rect { w: 1.0, h: 1.0, color: Color::Plain };
    lone.grow(-0.25);
    lone.paint(Color::Rgb(7, 0, 0));
    if let Shape::Rect { w, color: Color::Rgb(red, ..), .. } = lone {
        println!("{} {} {}", w, red, scene.count());
    }
    let mut pairs = [(1, 'a'), (2, 'b'), (3, 'c')];
    for p in pairs.iter_mut() {
        match p {
            (n, 'a') | (n, 'c') => *n *= 10,
            _ => {}
        }
    }
    println!("{:?}", pairs);
}
