struct P { x: i32, y: i32 }
fn f() -> (i32, i32) { (8, 9) }
fn main() {
    owned();
    let mut a = 1; let mut b = 2;
    (a, b) = (b, a);
    println!("{} {}", a, b);
    let mut x: u64 = 0; let mut y: u64 = 1;
    for _ in 0..10 { (x, y) = (y, x + y); }
    println!("{} {}", x, y);
    [a, b] = [b, a];
    println!("{} {}", a, b);
    let mut s = P { x: 0, y: 0 };
    (s.x, s.y) = (1, 2);
    println!("{} {}", s.x, s.y);
    let mut v = vec![10, 20];
    (v[0], v[1]) = (v[1], v[0]);
    println!("{:?}", v);
    (a, _) = (f().0, 0);
    println!("{}", a);
}
fn owned() {
    let mut a = String::from("left"); let mut b = String::from("right");
    (a, b) = (b, a);
    println!("{} {}", a, b);
    let mut p = vec![1, 2]; let mut q = vec![3];
    (p, q) = (q, p);
    p.push(9);
    println!("{:?} {:?}", p, q);
    let mut f = 1.5f64; let mut g = 2.5;
    (f, g) = (g, f * 2.0);
    println!("{} {}", f, g);
}
