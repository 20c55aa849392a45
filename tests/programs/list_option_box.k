// A singly linked list of Option<Box<Node>>: pushing at both ends through a
// cursor of &mut Option, walking it by reference, changing a node in place.
struct Node { val: i64, next: Option<Box<Node>> }
struct List { head: Option<Box<Node>>, len: usize }
impl List {
    fn new() -> Self { List { head: None, len: 0 } }
    fn push_front(&mut self, v: i64) {
        let old = self.head.take();
        self.head = Some(Box::new(Node { val: v, next: old }));
        self.len += 1;
    }
    fn push_back(&mut self, v: i64) {
        let mut cur = &mut self.head;
        while let Some(node) = cur {
            cur = &mut node.next;
        }
        *cur = Some(Box::new(Node { val: v, next: None }));
        self.len += 1;
    }
    fn sum(&self) -> i64 {
        let mut total = 0;
        let mut cur = &self.head;
        while let Some(node) = cur {
            total += node.val;
            cur = &node.next;
        }
        total
    }
    fn bump_first(&mut self) {
        if let Some(node) = self.head.as_mut() {
            node.val += 100;
        }
    }
    fn to_vec(&self) -> Vec<i64> {
        let mut out = Vec::new();
        let mut cur = self.head.as_ref();
        while let Some(node) = cur {
            out.push(node.val);
            cur = node.next.as_ref();
        }
        out
    }
}
fn main() {
    let mut l = List::new();
    l.push_front(2);
    l.push_front(1);
    l.push_back(3);
    l.push_back(4);
    println!("{:?} len {} sum {}", l.to_vec(), l.len, l.sum());
    l.bump_first();
    println!("{:?}", l.to_vec());
}
