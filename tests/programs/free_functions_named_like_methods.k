// A free function of the program named like a built-in method (`push`,
// `len`, `insert`, `get`...) is called by name only: the method of that name on
// a vector, map or text is still the built-in one, and a struct's own method
// is still its own.
use std::collections::HashMap;

struct Stack { items: Vec<i64> }
impl Stack {
    fn push(&mut self, x: i64) { self.items.push(x * 10); }
    fn len(&self) -> usize { self.items.len() + 1000 }
}

fn push(v: &mut Vec<i64>, x: i64) { v.push(x); v.push(x + 1); }
fn pop(v: &mut Vec<i64>) -> Option<i64> { v.pop() }
fn len(v: &Vec<i64>) -> usize { v.len() * 100 }
fn contains(v: &Vec<i64>, x: i64) -> bool { v.contains(&x) }
fn insert(m: &mut HashMap<String, i64>, k: &str, x: i64) { m.insert(k.to_string(), x); }
fn get(m: &HashMap<String, i64>, k: &str) -> i64 { *m.get(k).unwrap_or(&-1) }
fn remove(s: &mut String, i: usize) -> char { s.remove(i) }
fn push_str(s: &mut String, t: &str) { s.push_str(t); s.push_str("!"); }

fn main() {
    let mut v = Vec::new();
    push(&mut v, 3);
    v.push(7);
    println!("{:?} len {} {}", v, len(&v), v.len());
    println!("{:?} {:?} {:?}", pop(&mut v), v.pop(), v);
    println!("{} {} {}", contains(&v, 4), v.contains(&3), v.contains(&9));

    let mut m = HashMap::new();
    insert(&mut m, "a", 1);
    m.insert("b".to_string(), 2);
    println!("{} {} {} {:?}", get(&m, "a"), get(&m, "b"), get(&m, "z"), m.get("b"));
    println!("{}", m.len());

    let mut s = String::from("hello");
    push_str(&mut s, " you");
    s.push_str("?");
    println!("{} {} {}", remove(&mut s, 0), s.remove(0), s);

    let mut st = Stack { items: vec![] };
    st.push(4);
    st.items.push(5);
    println!("{:?} {}", st.items, st.len());
}
