struct Node {
    val: i32,
    next: Option<Box<Node>>,
}

struct List {
    head: Option<Box<Node>>,
    len: usize,
}

impl List {
    fn new() -> List {
        List { head: None, len: 0 }
    }
    fn push(&mut self, val: i32) {
        let old = self.head.take();
        self.head = Some(Box::new(Node { val, next: old }));
        self.len += 1;
    }
    fn pop(&mut self) -> Option<i32> {
        match self.head.take() {
            Some(node) => {
                self.head = node.next;
                self.len -= 1;
                Some(node.val)
            }
            None => None,
        }
    }
    fn reverse(&mut self) {
        let mut prev: Option<Box<Node>> = None;
        let mut cur = self.head.take();
        while let Some(mut node) = cur {
            cur = node.next.take();
            node.next = prev;
            prev = Some(node);
        }
        self.head = prev;
    }
    fn sum(&self) -> i32 {
        let mut total = 0;
        let mut cur = &self.head;
        while let Some(node) = cur {
            total += node.val;
            cur = &node.next;
        }
        total
    }
    fn to_vec(&self) -> Vec<i32> {
        let mut out = Vec::new();
        let mut cur = &self.head;
        while let Some(node) = cur {
            out.push(node.val);
            cur = &node.next;
        }
        out
    }
}

fn main() {
    let mut list = List::new();
    for i in 1..=5 {
        list.push(i * 10);
    }
    println!("{:?} len={} sum={}", list.to_vec(), list.len, list.sum());
    list.reverse();
    println!("reversed {:?}", list.to_vec());
    println!("pop {:?}", list.pop());
    println!("pop {:?}", list.pop());
    println!("after {:?} len={}", list.to_vec(), list.len);
    while let Some(v) = list.pop() {
        print!("{} ", v);
    }
    println!();
    println!("empty pop {:?}", list.pop());
}
