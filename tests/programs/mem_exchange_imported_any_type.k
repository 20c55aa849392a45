// std::mem::swap, replace and take move whole values of any type, whether
// imported or written out.
use std::mem::replace;
use std::mem::swap;
use std::mem::take;

#[derive(Debug, Clone, PartialEq)]
struct Player {
    name: String,
    score: i64,
}

#[derive(Debug, Clone, Copy)]
struct Point {
    x: f64,
    y: f64,
}

fn main() {
    // Vectors of different lengths.
    let mut v = vec![1, 4, 5];
    let mut w = vec![3, 2];
    swap(&mut v, &mut w);
    println!("{:?} {:?}", v, w);
    std::mem::swap(&mut v, &mut w);
    println!("{:?} {:?}", v, w);

    // Text slices.
    let mut a = "left";
    let mut b = "right";
    swap(&mut a, &mut b);
    println!("{} {}", a, b);

    // A struct's String field, and whole structs.
    let mut p = Player { name: String::from("ann"), score: 3 };
    let mut q = Player { name: String::from("bob"), score: 9 };
    swap(&mut p.name, &mut q.name);
    println!("{:?} {:?}", p, q);
    swap(&mut p, &mut q);
    println!("{} {} {} {}", p.name, p.score, q.name, q.score);

    // Arrays, integers, floats and Copy structs.
    let mut arr = [1, 2, 3];
    let old = replace(&mut arr, [7, 8, 9]);
    println!("{:?} {:?}", arr, old);
    let mut other = [4, 5, 6];
    swap(&mut arr, &mut other);
    println!("{:?} {:?}", arr, other);
    let mut i = 1;
    let mut j = 2;
    swap(&mut i, &mut j);
    let mut f = 1.5;
    let mut g = -2.25;
    swap(&mut f, &mut g);
    println!("{} {} {} {}", i, j, f, g);
    let mut s = Point { x: 1.0, y: 2.0 };
    let mut t = Point { x: 3.0, y: 4.0 };
    swap(&mut s, &mut t);
    println!("{:?} {:?}", s, t);

    // replace and take give the old value back.
    let mut name = String::from("first");
    let was = replace(&mut name, String::from("second"));
    println!("{} {}", was, name);
    let mut list = vec![10, 20];
    let taken = take(&mut list);
    println!("{:?} {:?} {}", taken, list, list.len());
    let mut count = 41;
    let before = std::mem::replace(&mut count, 0);
    let text = take(&mut name);
    println!("{} {} [{}] [{}]", before, count, text, name);

    // Floats, options, tuples, chars and bools.
    let mut fl = 2.5f64;
    let had = take(&mut fl);
    println!("{} {}", had, fl);
    let mut o: Option<i32> = Some(3);
    let p = take(&mut o);
    println!("{:?} {:?}", p, o);
    let mut t = (1, "a");
    let mut u = (2, "b");
    swap(&mut t, &mut u);
    println!("{:?} {:?}", t, u);
    let mut c = 'x';
    let d = replace(&mut c, 'y');
    println!("{} {}", c, d);
    let mut flag = true;
    let was_set = take(&mut flag);
    println!("{} {}", was_set, flag);
}
