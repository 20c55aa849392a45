use std::collections::HashMap;
#[derive(Debug)]
struct P { name: String, n: i32 }
fn main() {
    let mut v = vec![1, 2, 3];
    if let Some(x) = v.get_mut(1) { *x += 10; }
    if let Some(x) = v.last_mut() { *x *= 2; }
    if let Some(x) = v.first_mut() { *x -= 1; }
    println!("{:?}", v);
    let mut ps = vec![P { name: "a".into(), n: 1 }];
    if let Some(p) = ps.get_mut(0) { p.n += 5; p.name.push('x'); }
    println!("{:?}", ps);
    let mut names = vec![String::from("a")];
    if let Some(s) = names.get_mut(0) { s.push_str("bc"); }
    if let Some(s) = names.last_mut() { *s = s.to_uppercase(); }
    println!("{:?}", names);
    let mut m: HashMap<i32, (i32, String)> = HashMap::new();
    m.insert(1, (0, "k".into()));
    if let Some((c, s)) = m.get_mut(&1) { *c += 1; s.push('!'); }
    if let Some(e) = m.get_mut(&1) { e.0 += 1; e.1.push('?'); }
    println!("{:?}", m);
    let mut tv = vec![(1, String::from("a"))];
    if let Some((k, name)) = tv.get_mut(0) { *k += 1; name.push('?'); }
    let (k, name) = &mut tv[0];
    *k *= 2; name.push('#');
    let mut t = (1, String::from("a"), vec![1]);
    let (n, s, w) = &mut t;
    *n += 10; s.push('q'); w.push(2);
    match &mut t { (n, s, _) => { *n += 1; s.push('m'); } }
    println!("{:?} {:?}", tv, t);
}
