use std::rc::Rc;
use std::cell::{Cell, RefCell};

struct Counter {
    hits: Cell<u32>,
}

impl Counter {
    fn bump(&self) {
        self.hits.set(self.hits.get() + 1);
    }
}

fn main() {
    let c = Cell::new(5);
    c.set(c.get() * 2);
    let old = c.replace(7);
    println!("{} {}", old, c.get());
    let t = c.take();
    println!("{} {}", t, c.get());

    let k = Counter { hits: Cell::new(0) };
    k.bump();
    k.bump();
    println!("hits {}", k.hits.get());

    let shared = Rc::new(RefCell::new(1));
    let other = Rc::clone(&shared);
    *shared.borrow_mut() += 10;
    *other.borrow_mut() *= 3;
    println!("shared {} other {} count {}", shared.borrow(), other.borrow(), Rc::strong_count(&shared));
    println!("same {}", Rc::ptr_eq(&shared, &other));

    let v = Rc::new(RefCell::new(vec![1, 2, 3]));
    let w = v.clone();
    w.borrow_mut().push(4);
    println!("{:?} len {}", v.borrow(), v.borrow().len());
    let total: i32 = v.borrow().iter().sum();
    println!("total {}", total);
}
