// A deque's remove gives an option wherever the deque comes from: a
// function's or method's result, a field read through a method's result, a
// generic function's result, a collect, a clone, an element of a vector, a
// map, a tuple or an option, a loop over borrowed deques.
use std::collections::HashMap;
use std::collections::VecDeque;

struct Line {
    waiting: VecDeque<u32>,
}

impl Line {
    fn snapshot(&self) -> VecDeque<u32> {
        self.waiting.clone()
    }
    fn queue(&mut self) -> &mut VecDeque<u32> {
        &mut self.waiting
    }
    fn itself(&mut self) -> &mut Line {
        self
    }
}

fn make(n: u32) -> VecDeque<u32> {
    let mut d = VecDeque::new();
    for k in 1..=n {
        d.push_back(k * 10);
    }
    d
}

fn twice<T: Clone>(x: T) -> VecDeque<T> {
    let mut d = VecDeque::new();
    d.push_back(x.clone());
    d.push_front(x);
    d
}

fn gathered(n: i64) -> VecDeque<i64> {
    (1..=n).map(|k| k * k).collect()
}

fn first<T>(mut all: Vec<T>) -> T {
    all.remove(0)
}

fn paired() -> (VecDeque<i32>, Option<VecDeque<i32>>) {
    (VecDeque::from(vec![5, 6]), Some(VecDeque::from(vec![3, 4])))
}

fn main() {
    println!("{:?} {:?}", make(2).remove(0), make(2).remove(2));
    let mut line = Line { waiting: make(3) };
    println!("{:?} {:?}", line.snapshot().remove(1), line.waiting);
    println!("{:?} {:?}", line.queue().remove(0), line.waiting);
    println!("{:?} {:?}", line.itself().waiting.remove(5), line.itself().waiting.remove(0));
    println!("{:?} {:?}", twice('q').remove(1), twice(String::from("ab")).remove(0));
    println!("{:?} {:?}", gathered(4).remove(3), gathered(4).remove(4));

    let mut held = make(4);
    let mut copy = held.clone();
    println!("{:?} {:?} {:?}", held.remove(3), copy.remove(0), copy);
    let mut moved = held;
    println!("{:?} {:?}", moved.remove(1), moved);
    let mut squares: VecDeque<_> = (1..4u8).map(|k| k * k).collect();
    println!("{:?} {:?}", squares.remove(1), squares);
    let mut turned = VecDeque::from(vec![7, 8, 9]);
    println!("{:?} {:?}", turned.remove(2), turned.remove(2));

    let mut lines = vec![make(2), make(3)];
    println!("{:?}", lines[1].remove(2));
    for d in lines.iter_mut() {
        println!("{:?} {:?}", d.remove(1), d);
    }
    let mut by_name: HashMap<&str, VecDeque<u32>> = HashMap::new();
    by_name.insert("a", make(3));
    println!("{:?}", by_name.get_mut("a").unwrap().remove(0));
    if let Some(d) = by_name.get_mut("a") {
        println!("{:?} {:?}", d.remove(1), d);
    }

    let mut front = first(vec![make(2), make(1)]);
    println!("{:?} {:?}", front.remove(1), front.remove(1));
    let (mut left, right) = paired();
    println!("{:?} {:?} {:?}", left.remove(0), paired().0.remove(2), right.unwrap().remove(1));

    // A vector made from a deque is a vector again.
    let mut flat: Vec<u32> = make(3).into_iter().collect();
    let mut back = Vec::from(make(3));
    println!("{} {} {:?} {:?}", flat.remove(0), back.remove(2), flat, back);
}
