use std::cell::{Cell, RefCell};
use std::rc::{Rc, Weak};

#[derive(Debug, Clone)]
struct Counter {
    name: String,
    hits: Cell<u32>,
    seen: RefCell<Vec<u32>>,
}

impl Counter {
    fn new(name: &str) -> Counter {
        Counter { name: name.to_string(), hits: Cell::new(0), seen: RefCell::new(vec![]) }
    }
    fn hit(&self, v: u32) -> u32 {
        self.hits.set(self.hits.get() + 1);
        self.seen.borrow_mut().push(v);
        self.hits.get()
    }
}

fn main() {
    let a = Counter::new("a");
    a.hit(3);
    let b = a.clone();
    b.hit(4);
    a.hit(5);
    println!("{} {} {:?}", a.name, a.hits.get(), a.seen.borrow());
    println!("{} {} {:?}", b.name, b.hits.get(), b.seen.borrow());
    println!("{:?}", a);
    let cells = vec![Cell::new(1), Cell::new(2)];
    cells[0].set(10);
    let total: u32 = cells.iter().map(|c| c.get()).sum();
    println!("{}", total);
    let x = Cell::new(7u8);
    x.set(x.get().wrapping_add(250));
    println!("{}", x.get());
}
