#[derive(Debug)]
struct Tree {
    key: i32,
    count: u32,
    left: Option<Box<Tree>>,
    right: Option<Box<Tree>>,
}

fn insert(node: &mut Option<Box<Tree>>, key: i32) {
    match node {
        None => *node = Some(Box::new(Tree { key, count: 1, left: None, right: None })),
        Some(n) => {
            if key < n.key {
                insert(&mut n.left, key);
            } else if key > n.key {
                insert(&mut n.right, key);
            } else {
                n.count += 1;
            }
        }
    }
}

fn insert_iter(root: &mut Option<Box<Tree>>, key: i32) {
    let mut cur = root;
    while let Some(n) = cur {
        if key == n.key {
            n.count += 1;
            return;
        }
        cur = if key < n.key { &mut n.left } else { &mut n.right };
    }
    *cur = Some(Box::new(Tree { key, count: 1, left: None, right: None }));
}

fn inorder(node: &Option<Box<Tree>>, out: &mut Vec<(i32, u32)>) {
    if let Some(n) = node {
        inorder(&n.left, out);
        out.push((n.key, n.count));
        inorder(&n.right, out);
    }
}

fn height(node: &Option<Box<Tree>>) -> usize {
    match node {
        None => 0,
        Some(n) => 1 + height(&n.left).max(height(&n.right)),
    }
}

fn bump_all(node: &mut Option<Box<Tree>>) {
    if let Some(n) = node.as_mut() {
        n.count *= 10;
        bump_all(&mut n.left);
        bump_all(&mut n.right);
    }
}

fn min_key(node: &Option<Box<Tree>>) -> Option<i32> {
    let mut cur = node.as_ref()?;
    while let Some(l) = cur.left.as_ref() {
        cur = l;
    }
    Some(cur.key)
}

fn main() {
    let mut root: Option<Box<Tree>> = None;
    for k in [50, 30, 70, 20, 40, 60, 80, 30, 65, 20, 20] {
        insert(&mut root, k);
    }
    let mut out = Vec::new();
    inorder(&root, &mut out);
    println!("{:?}", out);
    println!("height {}", height(&root));
    let mut r2: Option<Box<Tree>> = None;
    for k in [5, 3, 8, 1, 4, 7, 9, 3, 3, 8] {
        insert_iter(&mut r2, k);
    }
    let mut o2 = Vec::new();
    inorder(&r2, &mut o2);
    println!("{:?}", o2);
    bump_all(&mut r2);
    let mut o3 = Vec::new();
    inorder(&r2, &mut o3);
    println!("{:?}", o3);
    println!("{:?} {:?}", min_key(&root), min_key(&None));
    if let Some(t) = &root {
        println!("root {} left {:?}", t.key, t.left.as_ref().map(|l| l.key));
    }
}
