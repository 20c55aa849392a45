// A `&mut` held in a local (a cursor walking a list, a borrow kept in a
// name) changes the list it points into, as matching the parameter does.
#[derive(Debug)]
enum List {
    Cons(i32, Box<List>),
    Nil,
}
use List::{Cons, Nil};

impl List {
    fn from_slice(items: &[i32]) -> List {
        let mut list = Nil;
        for &x in items.iter().rev() {
            list = Cons(x, Box::new(list));
        }
        list
    }

    fn bump_all(&mut self, by: i32) {
        let mut cur = self;
        while let Cons(v, next) = cur {
            *v += by;
            cur = next;
        }
    }

    fn to_vec(&self) -> Vec<i32> {
        let mut out = Vec::new();
        let mut cur = self;
        while let Cons(v, next) = cur {
            out.push(*v);
            cur = next;
        }
        out
    }
}

fn double_evens(list: &mut List) -> usize {
    let mut changed = 0;
    let mut cur = list;
    loop {
        match cur {
            Cons(v, next) => {
                if *v % 2 == 0 {
                    *v *= 2;
                    changed += 1;
                }
                cur = next;
            }
            Nil => break,
        }
    }
    changed
}

fn set_second(list: &mut List, value: i32) -> bool {
    let head: &mut List = list;
    if let Cons(_, rest) = head {
        let second = rest;
        if let Cons(v, _) = second {
            *v = value;
            return true;
        }
    }
    false
}

fn main() {
    let mut list = List::from_slice(&[1, 2, 3, 4]);
    list.bump_all(10);
    println!("{:?}", list.to_vec());
    println!("doubled {}", double_evens(&mut list));
    println!("{:?}", list.to_vec());
    println!("{}", set_second(&mut list, -7));
    println!("{:?}", list);
    let mut single = List::from_slice(&[5]);
    println!("{}", set_second(&mut single, 0));
    let r = &mut single;
    if let Cons(v, _) = r {
        *v += 1;
    }
    println!("{:?}", single.to_vec());
}
