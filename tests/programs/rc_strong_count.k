use std::rc::Rc;

fn main() {
    let a = Rc::new(vec![1, 2]);
    println!("{}", Rc::strong_count(&a));
    let b = Rc::clone(&a);
    let c = a.clone();
    println!("{} {} {}", Rc::strong_count(&a), Rc::strong_count(&b), Rc::ptr_eq(&b, &c));
    let d = Rc::new(vec![1, 2]);
    println!("{} {}", Rc::ptr_eq(&a, &d), Rc::strong_count(&d));
    let mut v = vec![Rc::clone(&a)];
    println!("{}", Rc::strong_count(&a));
    println!("held {}", v.len());
    println!("{}", Rc::strong_count(&a));
}
