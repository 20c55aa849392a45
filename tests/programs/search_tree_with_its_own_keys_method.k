#[derive(Debug)]
struct Node {
    key: i32,
    left: Option<Box<Node>>,
    right: Option<Box<Node>>,
}

impl Node {
    fn new(key: i32) -> Self {
        Node { key, left: None, right: None }
    }
}

struct Bst {
    root: Option<Box<Node>>,
    size: usize,
}

fn insert(node: &mut Option<Box<Node>>, key: i32) -> bool {
    match node {
        None => {
            *node = Some(Box::new(Node::new(key)));
            true
        }
        Some(n) => {
            if key < n.key {
                insert(&mut n.left, key)
            } else if key > n.key {
                insert(&mut n.right, key)
            } else {
                false
            }
        }
    }
}

fn contains(node: &Option<Box<Node>>, key: i32) -> bool {
    let mut cur = node;
    while let Some(n) = cur {
        match key.cmp(&n.key) {
            std::cmp::Ordering::Less => cur = &n.left,
            std::cmp::Ordering::Greater => cur = &n.right,
            std::cmp::Ordering::Equal => return true,
        }
    }
    false
}

fn height(node: &Option<Box<Node>>) -> usize {
    match node {
        None => 0,
        Some(n) => 1 + height(&n.left).max(height(&n.right)),
    }
}

fn inorder(node: &Option<Box<Node>>, out: &mut Vec<i32>) {
    if let Some(n) = node {
        inorder(&n.left, out);
        out.push(n.key);
        inorder(&n.right, out);
    }
}

fn take_min(node: &mut Option<Box<Node>>) -> Option<i32> {
    if node.as_ref()?.left.is_some() {
        take_min(&mut node.as_mut().unwrap().left)
    } else {
        let n = node.take().unwrap();
        *node = n.right;
        Some(n.key)
    }
}

fn remove(node: &mut Option<Box<Node>>, key: i32) -> bool {
    match node {
        None => false,
        Some(n) if key < n.key => remove(&mut n.left, key),
        Some(n) if key > n.key => remove(&mut n.right, key),
        Some(n) => {
            match (n.left.take(), n.right.take()) {
                (None, None) => *node = None,
                (Some(l), None) => *node = Some(l),
                (None, Some(r)) => *node = Some(r),
                (Some(l), Some(r)) => {
                    n.left = Some(l);
                    n.right = Some(r);
                    let m = take_min(&mut n.right).unwrap();
                    n.key = m;
                }
            }
            true
        }
    }
}

impl Bst {
    fn new() -> Self { Bst { root: None, size: 0 } }
    fn insert(&mut self, k: i32) {
        if insert(&mut self.root, k) { self.size += 1; }
    }
    fn remove(&mut self, k: i32) {
        if remove(&mut self.root, k) { self.size -= 1; }
    }
    fn keys(&self) -> Vec<i32> {
        let mut v = Vec::new();
        inorder(&self.root, &mut v);
        v
    }
}

fn main() {
    let mut t = Bst::new();
    for k in [50, 30, 70, 20, 40, 60, 80, 35, 45, 65, 30] {
        t.insert(k);
    }
    println!("size={} height={}", t.size, height(&t.root));
    println!("{:?}", t.keys());
    for q in [35, 36, 80, 10] {
        println!("contains {}? {}", q, contains(&t.root, q));
    }
    t.remove(30);
    println!("after removing 30: {:?}", t.keys());
    t.remove(50);
    println!("after removing 50: {:?} root={}", t.keys(), t.root.as_ref().unwrap().key);
    t.remove(20);
    t.remove(99);
    println!("size={} height={} {:?}", t.size, height(&t.root), t.keys());
    let leaf = t.root.as_ref().and_then(|n| n.left.as_ref()).map(|n| n.key);
    println!("{:?}", leaf);
}
