// A closure's `&mut` parameter writes through to the caller's variable,
// whatever its type: appended text, a vector that grows, a struct, a number,
// an array, a whole new value, typed where written or by the callable the
// closure is given to.
#[derive(Debug)]
struct P { x: i64, y: i64 }

fn apply<F: Fn(&mut String)>(f: F, s: &mut String) { f(s); f(s); }
fn twice<F: FnMut(&mut String)>(mut f: F, s: &mut String) { f(s); f(s); }
fn run_all(fs: Vec<Box<dyn Fn(&mut String)>>, s: &mut String) { for f in fs.iter() { f(s); } }

fn main() {
    // Typed parameters of every kind.
    let mut s = String::from("x");
    let add = |s: &mut String| s.push_str("ab");
    add(&mut s);
    add(&mut s);
    println!("{}", s);
    let mut v = vec![1, 2];
    let fill = |v: &mut Vec<i64>| { for i in 0..50 { v.push(i); } };
    fill(&mut v);
    println!("{} {}", v.len(), v[51]);
    let mut p = P { x: 1, y: 2 };
    let bump = |p: &mut P| { p.x += 10; p.y = 7; };
    bump(&mut p);
    println!("{:?}", p);
    let mut n = 5;
    let inc = |n: &mut i64| *n += 3;
    inc(&mut n);
    println!("{}", n);
    let mut a = [1, 2, 3];
    let set = |a: &mut [i64; 3]| { a[1] = 20; };
    set(&mut a);
    println!("{:?}", a);

    // A whole new value through the parameter.
    let mut t = String::from("old");
    let replace = |t: &mut String| *t = String::from("new");
    replace(&mut t);
    println!("{}", t);
    let mut w = vec![9];
    let reset = |w: &mut Vec<i64>| { w.clear(); w.push(4); w.push(5); };
    reset(&mut w);
    println!("{:?}", w);

    // A closure with two such parameters and a captured one.
    let sep = String::from("-");
    let join = |a: &mut String, b: &mut Vec<i64>| { a.push_str(&sep); a.push_str("j"); b.push(a.len() as i64); };
    let mut js = String::from("q");
    let mut jv: Vec<i64> = Vec::new();
    join(&mut js, &mut jv);
    join(&mut js, &mut jv);
    println!("{} {:?}", js, jv);

    // Untyped, typed by the callable it is given to, or by the first call.
    let mut u = String::from("u");
    apply(|s| s.push('!'), &mut u);
    println!("{}", u);
    let mut count = 0;
    twice(|s| { count += 1; s.push_str(&count.to_string()); }, &mut u);
    println!("{} {}", u, count);
    let mut h = String::from("h");
    let shout = |s: &mut String| s.push_str("EY");
    let fs: Vec<Box<dyn Fn(&mut String)>> = vec![Box::new(shout), Box::new(|s: &mut String| s.push('?'))];
    run_all(fs, &mut h);
    println!("{}", h);
}
