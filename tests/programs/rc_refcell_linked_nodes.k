use std::rc::Rc;
use std::cell::RefCell;

#[derive(Debug)]
struct Node {
    val: i32,
    next: Option<Rc<RefCell<Node>>>,
}

fn main() {
    let third = Rc::new(RefCell::new(Node { val: 3, next: None }));
    let second = Rc::new(RefCell::new(Node { val: 2, next: Some(Rc::clone(&third)) }));
    let head = Rc::new(RefCell::new(Node { val: 1, next: Some(second.clone()) }));
    third.borrow_mut().val = 30;
    let mut cur = Some(head.clone());
    let mut total = 0;
    while let Some(node) = cur {
        total += node.borrow().val;
        print!("{} ", node.borrow().val);
        cur = node.borrow().next.clone();
    }
    println!("total {}", total);
    if let Some(n) = &head.borrow().next {
        n.borrow_mut().val += 100;
    }
    println!("{}", second.borrow().val);
    let tail = Rc::new(RefCell::new(Node { val: 4, next: None }));
    third.borrow_mut().next = Some(tail.clone());
    let mut cur = Some(head.clone());
    let mut vals = Vec::new();
    while let Some(node) = cur {
        vals.push(node.borrow().val);
        cur = node.borrow().next.clone();
    }
    println!("{:?}", vals);
}
