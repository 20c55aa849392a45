// Writes through bindings of &mut patterns, ref mut and iter_mut land in
// the value matched; `mut` and `ref` bindings are copies or reads.
fn main() {
    let mut o: Option<i64> = Some(5);
    if let Some(n) = &mut o { *n += 1; }
    println!("{:?}", o);
    match &mut o { Some(n) => *n += 10, None => {} }
    println!("{:?}", o);
    if let Some(ref mut n) = o { *n *= 2; }
    println!("{:?}", o);
    let mut v = vec![1, 2, 3];
    for x in v.iter_mut() { *x *= 10; }
    println!("{:?}", v);
    let pair = (3, String::from("hi"));
    let (ref a, ref b) = pair;
    println!("{} {}", a, b);
    let p = Some(7);
    if let Some(mut q) = p { q += 1; println!("q {}", q); }
    println!("{:?}", p);
}
