// A `collect()` with no type of its own builds what the place it goes to
// holds: text in a vector of texts, an option or result of text, a tuple
// part, a map's value, a vector literal of texts, an assigned option.
use std::collections::HashMap;

fn rev(s: &str) -> String { s.chars().rev().collect() }
fn rev_opt(s: &str) -> Option<String> { if s.is_empty() { None } else { Some(s.chars().rev().collect()) } }
fn rev_res(s: &str) -> Result<String, String> { Ok(s.chars().rev().collect()) }
fn pair(s: &str) -> (usize, String) { (s.len(), s.chars().rev().collect()) }

struct Stack<T> { items: Vec<T> }
impl<T> Stack<T> {
    fn push(&mut self, t: T) { self.items.push(t); }
}

fn main() {
    let mut v: Vec<String> = Vec::new();
    v.push("abc".chars().collect());
    v.push("abc".chars().rev().collect());
    v.push("abc".chars().map(|c| c.to_ascii_uppercase()).collect());
    v.push("a-b".split('-').collect());
    v.insert(0, "zy".chars().rev().collect());
    println!("{:?}", v);

    let mut s: Stack<String> = Stack { items: Vec::new() };
    for w in "the quick fox".split(' ') { s.push(w.chars().rev().collect()); }
    println!("{:?}", s.items);

    let mut o: Option<String> = None;
    println!("{:?}", o);
    o = Some("abc".chars().rev().collect());
    println!("{:?}", o);

    let mut m: HashMap<i32, String> = HashMap::new();
    m.insert(1, "one".chars().rev().collect());
    println!("{:?}", m.get(&1));

    println!("{} {:?} {:?} {:?} {:?}", rev("hello"), rev_opt("hi"), rev_opt(""), rev_res("ok"), pair("tuple"));
    let t: (i32, String) = (1, "ab".chars().rev().collect());
    let mut vv: Vec<(i32, String)> = Vec::new();
    vv.push((2, "cd".chars().rev().collect()));
    let lit: Vec<String> = vec!["ef".chars().rev().collect(), String::from("g")];
    println!("{:?} {:?} {:?}", t, vv, lit);

    let mut w: Vec<Vec<char>> = Vec::new();
    w.push("xy".chars().collect());
    println!("{:?}", w);
}
