use std::rc::Rc;
use std::cell::{Cell, RefCell};

#[derive(Debug)]
enum Shape {
    Circle(i32),
    Square(i32),
}

type Link = Rc<RefCell<Vec<i32>>>;

fn push_twice(link: &Link, v: i32) {
    link.borrow_mut().push(v);
    link.borrow_mut().push(v);
}

fn area(s: &Shape) -> i32 {
    match s {
        Shape::Circle(r) => 3 * r * r,
        Shape::Square(w) => w * w,
    }
}

fn bigger(a: &i32, b: &i32) -> i32 {
    if *a > *b { *a } else { *b }
}

fn main() {
    let a = Rc::new(5);
    let b = Rc::new(5);
    let c = Rc::new(7);
    println!("{} {} {} {}", a == b, a < c, Rc::ptr_eq(&a, &b), *a + *c);
    println!("{}", bigger(&*a, &c));
    let s = Rc::new(Shape::Square(4));
    let t = Rc::clone(&s);
    match &*s {
        Shape::Circle(r) => println!("circle {}", r),
        Shape::Square(w) => println!("square {}", w),
    }
    match *t {
        Shape::Square(w) if w > 3 => println!("big square"),
        _ => println!("other"),
    }
    println!("{} {:?}", area(&t), t);
    let link: Link = Rc::new(RefCell::new(Vec::new()));
    push_twice(&link, 8);
    println!("{:?}", link.borrow());
    let x = Cell::new(3);
    let y = Cell::new(3);
    println!("{} {}", x == y, RefCell::new(vec![1]) == RefCell::new(vec![1]));
}
