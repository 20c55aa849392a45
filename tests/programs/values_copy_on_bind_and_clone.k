// Structs and arrays are values: a binding, an assignment, a by-value
// parameter (`mut p: P`) and `clone()` make copies, so changing one leaves
// the other as it was (structs inside copied too); vectors clone too.
#[derive(Clone, Copy)]
struct P { x: i64, y: i64 }
#[derive(Clone)]
struct Line { a: P, b: P, name: String }
fn main() {
    let mut v1 = vec![1, 2];
    let v2 = v1.clone();
    v1.push(3);
    println!("{} {}", v1.len(), v2.len());
    let a = [1, 2, 3];
    let mut b = a;
    b[0] = 9;
    println!("{} {}", a[0], b[0]);
    let l1 = Line { a: P { x: 0, y: 0 }, b: P { x: 1, y: 1 }, name: String::from("l") };
    let mut l2 = l1.clone();
    l2.a.x = 5;
    println!("{} {} {}", l1.a.x, l2.a.x, l2.name);
    let pts = vec![P { x: 1, y: 2 }, P { x: 3, y: 4 }];
    let mut q = pts[1];
    q.x = 30;
    println!("{} {}", pts[1].x, q.x);
    let mut acc = P { x: 0, y: 0 };
    for p in &pts {
        acc.x += p.x;
        acc.y += p.y;
    }
    println!("{} {}", acc.x, acc.y);
    let mut grid = [[0; 3]; 2];
    grid[1][2] = 5;
    let row = grid[1];
    println!("{} {}", row[2], grid[0][2]);
    by_value();
}

fn moved(mut p: P) -> P {
    p.x += 100;
    p
}

fn bumped(p: P) -> i64 {
    let mut q = p;
    q.y += 1;
    q.y
}

fn by_value() {
    let a = P { x: 1, y: 2 };
    let c = moved(a);
    println!("{} {} {}", a.x, c.x, bumped(a));
    println!("{}", a.y);
}
