// An option made by branches where one side is a bare None (if/else, match,
// closures given to and_then) is an option of what the other side holds:
// it printed as a number or an address when nothing declared its type.
fn main() {
    let opt: Option<i32> = Some(4);
    let r = opt.and_then(|n| if n > 5 { Some(n) } else { None });
    println!("{:?}", r);
    println!("{:?}", opt.and_then(|n| if n > 5 { Some(n) } else { None }));
    println!("{:?}", opt.and_then(|n| if n > 2 { Some(n * 10) } else { None }));
    let q: Option<i32> = opt.and_then(|n| if n > 5 { Some(n) } else { None });
    println!("{:?} {}", q, q.is_none());
    let half = |n: i32| -> Option<i32> { if n % 2 == 0 { Some(n / 2) } else { None } };
    println!("{:?} {:?}", Some(8).and_then(half), Some(3).and_then(half));
    let half = |n: i32| -> Option<i32> { if n % 2 == 0 { Some(n / 2) } else { None } };
    let h = half(8);
    println!("{:?}", h);
    let pick = |n: i32| if n > 5 { Some(n) } else { None };
    println!("{:?} {:?}", pick(9), pick(1));
    let v = if h.is_some() { Some(1) } else { None };
    println!("{:?}", v);
    let w = match h { Some(x) if x > 100 => Some(x), _ => None };
    println!("{:?}", w);
}
