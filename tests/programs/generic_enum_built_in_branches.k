// A generic enum built in the branches of an `if` or the arms of a `match`,
// where one branch names a bare variant (`Tree::Leaf`) and another a
// variant whose payload gives the type argument, is one value of that enum.
#[derive(Debug)]
enum Tree<T> {
    Leaf,
    Node(Box<Tree<T>>, T, Box<Tree<T>>),
}

impl<T: PartialOrd + Copy> Tree<T> {
    fn insert(self, v: T) -> Self {
        match self {
            Tree::Leaf => Tree::Node(Box::new(Tree::Leaf), v, Box::new(Tree::Leaf)),
            Tree::Node(l, x, r) => {
                if v < x {
                    Tree::Node(Box::new(l.insert(v)), x, r)
                } else {
                    Tree::Node(l, x, Box::new(r.insert(v)))
                }
            }
        }
    }
    fn inorder(&self, out: &mut Vec<T>) {
        if let Tree::Node(l, x, r) = self {
            l.inorder(out);
            out.push(*x);
            r.inorder(out);
        }
    }
    fn height(&self) -> usize {
        match self {
            Tree::Leaf => 0,
            Tree::Node(l, _, r) => 1 + l.height().max(r.height()),
        }
    }
}

#[derive(Debug, PartialEq)]
enum Slot<T> {
    Empty,
    Full(T),
}

fn fill<T>(empty: bool, v: T) -> Slot<T> {
    if empty { Slot::Empty } else { Slot::Full(v) }
}

fn main() {
    let mut t: Tree<u16> = Tree::Leaf;
    for v in [50u16, 30, 70, 20, 40, 65000] {
        t = t.insert(v);
    }
    let mut out: Vec<u16> = Vec::new();
    t.inorder(&mut out);
    println!("{:?} height {}", out, t.height());

    let mut ft: Tree<f32> = Tree::Leaf;
    for v in [2.5f32, -1.25, 9.0] {
        ft = ft.insert(v);
    }
    let mut fo: Vec<f32> = Vec::new();
    ft.inorder(&mut fo);
    println!("{:?}", fo);

    println!("{:?} {:?}", fill(false, 'k'), fill(true, 7i8));
    println!("{}", fill(false, 300u16) == Slot::Full(300));
}
