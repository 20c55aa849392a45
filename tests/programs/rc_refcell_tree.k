use std::rc::Rc;
use std::cell::RefCell;

#[derive(Debug)]
struct Node {
    val: i32,
    children: Vec<Rc<RefCell<Node>>>,
}

fn node(val: i32) -> Rc<RefCell<Node>> {
    Rc::new(RefCell::new(Node { val, children: Vec::new() }))
}

fn sum(n: &Rc<RefCell<Node>>) -> i32 {
    let mut total = n.borrow().val;
    for child in n.borrow().children.iter() {
        total += sum(child);
    }
    total
}

fn main() {
    let root = node(1);
    let a = node(2);
    let b = node(3);
    let leaf = node(4);
    a.borrow_mut().children.push(Rc::clone(&leaf));
    root.borrow_mut().children.push(a.clone());
    root.borrow_mut().children.push(b.clone());
    println!("sum {}", sum(&root));
    leaf.borrow_mut().val = 40;
    println!("sum {}", sum(&root));
    println!("children {}", root.borrow().children.len());
    println!("leaf count {}", Rc::strong_count(&leaf));
}
