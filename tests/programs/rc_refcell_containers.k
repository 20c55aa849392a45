use std::rc::Rc;
use std::cell::RefCell;
use std::collections::HashMap;

#[derive(Debug, Clone)]
struct Account {
    owner: String,
    balance: i64,
}

struct Bank {
    log: RefCell<Vec<String>>,
    total: RefCell<i64>,
}

impl Bank {
    fn record(&self, what: &str, amount: i64) {
        self.log.borrow_mut().push(format!("{} {}", what, amount));
        *self.total.borrow_mut() += amount;
    }
}

fn total_len(v: &Vec<i32>) -> usize {
    v.len()
}

fn main() {
    let nums = Rc::new(vec![3, 1, 2]);
    let again = Rc::clone(&nums);
    println!("{} {} {:?} {}", nums.len(), again[0], again, total_len(&nums));
    let s: i32 = nums.iter().sum();
    println!("sum {}", s);

    let name = Rc::new(String::from("kivo"));
    let n2 = name.clone();
    println!("{} {} {}", name, n2.len(), n2.to_uppercase());

    let acct = Rc::new(RefCell::new(Account { owner: "ann".to_string(), balance: 10 }));
    let view = acct.clone();
    acct.borrow_mut().balance += 5;
    view.borrow_mut().owner.push_str("ie");
    println!("{:?}", view.borrow());
    println!("{} has {}", acct.borrow().owner, acct.borrow().balance);

    let text = RefCell::new(String::from("ab"));
    text.borrow_mut().push_str("cd");
    text.borrow_mut().push('e');
    println!("{} {}", text.borrow(), text.borrow().len());
    *text.borrow_mut() = String::from("new");
    println!("{}", text.borrow());

    let bank = Bank { log: RefCell::new(Vec::new()), total: RefCell::new(0) };
    bank.record("deposit", 50);
    bank.record("withdraw", -20);
    println!("{:?} total {}", bank.log.borrow(), bank.total.borrow());

    let handles: Vec<Rc<RefCell<i32>>> = (0..3).map(|i| Rc::new(RefCell::new(i))).collect();
    for h in handles.iter() {
        *h.borrow_mut() *= 10;
    }
    let vals: Vec<i32> = handles.iter().map(|h| *h.borrow()).collect();
    println!("{:?}", vals);

    let mut shared = Vec::new();
    for i in 0..3 {
        shared.push(Rc::new(RefCell::new(vec![i])));
    }
    shared[1].borrow_mut().push(100);
    for (i, cell) in shared.iter().enumerate() {
        println!("{} {:?}", i, cell.borrow());
    }

    let c = RefCell::new(5);
    println!("{:?} {:?}", c, Rc::new(RefCell::new(vec![1])));
    let old = c.replace(9);
    println!("{} {} {}", old, c.borrow(), c.into_inner());

    let counts = Rc::new(RefCell::new(HashMap::new()));
    let w = Rc::clone(&counts);
    w.borrow_mut().insert("a", 1);
    *counts.borrow_mut().entry("a").or_insert(0) += 5;
    println!("{:?}", counts.borrow().get("a"));
}
