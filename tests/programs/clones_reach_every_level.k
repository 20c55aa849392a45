// Clones of values that hold their own type, to any depth, and writes
// through `&mut` payloads handed on by `let` and assignment.
#[derive(Clone, Debug, PartialEq)]
struct Node {
    val: i64,
    next: Option<Box<Node>>,
}

#[derive(Clone, Debug)]
struct Tree {
    label: String,
    kids: Vec<Tree>,
}

#[derive(Clone)]
struct Chain(u8, Option<Box<Chain>>);

fn list(n: i64) -> Option<Box<Node>> {
    let mut head: Option<Box<Node>> = None;
    for i in 0..n {
        head = Some(Box::new(Node { val: i, next: head }));
    }
    head
}

fn total(mut cur: &Option<Box<Node>>) -> i64 {
    let mut s = 0;
    while let Some(n) = cur {
        s += n.val;
        cur = &n.next;
    }
    s
}

fn add_everywhere(head: &mut Option<Box<Node>>, k: i64) {
    if let Some(first) = head {
        first.val += k;
        let mut cur = first;
        while let Some(ref mut next) = cur.next {
            next.val += k;
            cur = next;
        }
    }
}

fn deep_tree(depth: usize) -> Tree {
    let mut t = Tree { label: String::from("leaf"), kids: Vec::new() };
    for d in 0..depth {
        t = Tree { label: format!("d{}", d), kids: vec![t] };
    }
    t
}

fn rename_deepest(t: &mut Tree) {
    if t.kids.is_empty() {
        t.label.push_str("!");
    } else {
        rename_deepest(&mut t.kids[0]);
    }
}

fn deepest(t: &Tree) -> &str {
    if t.kids.is_empty() { &t.label } else { deepest(&t.kids[0]) }
}

fn main() {
    let a = list(20);
    let mut b = a.clone();
    add_everywhere(&mut b, 100);
    println!("{} {}", total(&a), total(&b));
    println!("{}", a == b);
    println!("{}", a == a.clone());

    let t = deep_tree(12);
    let mut u = t.clone();
    rename_deepest(&mut u);
    println!("{} {}", deepest(&t), deepest(&u));

    let mut c = Chain(0, None);
    for i in 1..15u8 {
        c = Chain(i, Some(Box::new(c)));
    }
    let mut d = c.clone();
    let mut cur = &mut d;
    while let Some(next) = &mut cur.1 {
        next.0 += 100;
        cur = next;
    }
    let mut last = &c;
    while let Some(next) = &last.1 {
        last = next;
    }
    let mut last_d = &d;
    while let Some(next) = &last_d.1 {
        last_d = next;
    }
    println!("{} {}", last.0, last_d.0);

    let mut e = Node { val: 1, next: Some(Box::new(Node { val: 2, next: None })) };
    if let Some(next) = &mut e.next {
        let r: &mut Node = next;
        r.val += 10;
        let s = r;
        s.val += 100;
    }
    println!("{:?}", e);
}
