#[derive(Debug)]
struct Node {
    val: i32,
    next: Option<Box<Node>>,
}

fn len(list: &Option<Box<Node>>) -> usize {
    match list {
        None => 0,
        Some(node) => 1 + len(&node.next),
    }
}

fn push_back(list: &mut Option<Box<Node>>, val: i32) {
    match list {
        None => *list = Some(Box::new(Node { val, next: None })),
        Some(node) => push_back(&mut node.next, val),
    }
}

fn main() {
    let mut head: Option<Box<Node>> = None;
    for v in [4, 5, 6] {
        push_back(&mut head, v);
    }
    head = Some(Box::new(Node { val: 3, next: head }));
    println!("len {}", len(&head));
    println!("peek {:?}", head.as_ref().map(|n| n.val));
    if let Some(node) = head.as_mut() {
        node.val *= 10;
    }
    let mut cur = head.as_ref();
    while let Some(node) = cur {
        print!("{} ", node.val);
        cur = node.next.as_ref();
    }
    println!();
    let mut out = Vec::new();
    let mut cur = &head;
    while let Some(node) = cur {
        out.push(node.val);
        cur = &node.next;
    }
    println!("{:?}", out);
    let taken = head.take();
    println!("{} {}", taken.is_some(), head.is_none());
    if let Some(n) = taken {
        println!("first {} rest {}", n.val, len(&n.next));
    }
    check_refs();
}

// A `None` arm first, through a borrowed option.
fn first_or_zero(o: &Option<i32>) -> i32 {
    match o {
        None => 0,
        Some(v) => *v,
    }
}

fn check_refs() {
    let some = Some(5);
    let none: Option<i32> = None;
    println!("{} {}", first_or_zero(&some), first_or_zero(&none));
}
