fn main() {
    let v = vec![1, 2, 3, 4];
    let mut it = v.iter();
    let a = it.next();
    println!("{:?} {}", a, it.len());
    let mut c = "hello".chars();
    c.next();
    println!("{}", c.as_str());
    let mut p = v.iter().peekable();
    let x = p.peek().copied();
    let y = p.next();
    println!("{:?} {:?} {}", x, y, p.len());
    let r = p.by_ref().take(1).count();
    println!("{} {:?}", r, p.next());
    let mut lz = (1..).map(|x| { println!("gen {}", x); x * 3 });
    println!("{:?}", lz.next());
    let mut w = vec![5, 6].into_iter();
    println!("{:?} {:?} {:?}", w.next(), w.next(), w.next());
    let mut q = v.iter().peekable();
    println!("{:?}", q.next_if(|x| **x == 1));
    println!("{:?}", q.next_if(|x| **x == 9));
    println!("{}", q.len());
}
