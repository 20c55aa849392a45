use std::rc::Rc;

fn main() {
    let a = Rc::new(String::from("shared"));
    let mut held = vec![Rc::clone(&a), Rc::clone(&a)];
    held.pop();
    println!("{}", Rc::strong_count(&a));
}
