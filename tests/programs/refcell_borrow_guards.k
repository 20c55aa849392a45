use std::cell::RefCell;
use std::rc::Rc;

fn main() {
    let c = Rc::new(RefCell::new(vec![1, 2, 3]));
    {
        let mut v = c.borrow_mut();
        v.push(4);
        v[0] = 10;
        println!("{:?} {}", v, v.len());
    }
    c.borrow_mut()[1] = 50;
    println!("{:?}", c.borrow());
    let first = c.borrow()[0];
    let n = Rc::new(RefCell::new(1));
    {
        let mut g = n.borrow_mut();
        *g += 41;
    }
    println!("{} {}", first, n.borrow());
    c.borrow_mut().sort_by(|a, b| b.cmp(a));
    c.borrow_mut().retain(|x| *x > 4);
    println!("{:?}", c.borrow());
}
