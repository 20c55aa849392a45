fn main() {
    let mut i = 0;
    let found = loop {
        if i > 5 { break None; }
        if i == 2 { break Some(i); }
        i += 1;
    };
    println!("{:?}", found);
    let g: Option<i64> = loop { break Some(3); };
    println!("{:?}", g);
    let h = loop { break Some(4); };
    println!("{:?}", h);
    let k = if i > 0 { Some(i) } else { None };
    println!("{:?}", k);
    let j = loop { if i > 0 { break Some(i); } break None; };
    println!("{:?}", j);
    main2();
}
fn first_neg(v: &[i64]) -> Option<usize> {
    let mut i = 0;
    loop {
        if i == v.len() { break None; }
        if v[i] < 0 { break Some(i); }
        i += 1;
    }
}
fn never() -> Option<i64> {
    let r = loop { break None; };
    r
}
fn main2() {
    println!("{:?} {:?} {:?}", first_neg(&[1, -2]), first_neg(&[1]), never());
}
