struct Stack<T> { items: Vec<T> }
impl<T> Stack<T> {
    fn new() -> Self { Stack { items: Vec::new() } }
    fn push(&mut self, x: T) { self.items.push(x); }
    fn size(&self) -> i64 { self.items.len() }
}
fn is_vowel(c: char) -> bool { c == 'a' || c == 'e' }
fn small(x: u8) -> u32 { x as u32 + 1 }
fn total(v: &Vec<i64>) -> i64 { v.iter().map(|x| x * 2).sum() }
fn nested(o: Option<Option<i64>>) -> i64 {
    match o { Some(Some(n)) => n, Some(None) => -1, None => 0 }
}
fn main() -> i64 {
    let mut s = Stack::new();
    s.push(1);
    s.push(2);
    let mut t: Stack<str> = Stack::new();
    t.push("a");
    println!("size {}", s.size());
    let f = 2.5;
    let g = f * 2.0;
    let k = g as i64;
    let c = is_vowel('a');
    let n = small(3);
    let words = ["a", "bb"];
    let mut lens = 0;
    for w in words { lens += w.len(); }
    let v = vec![1, 2];
    let tot = total(&v);
    let mut arr = [0; 4];
    arr[1] = 5;
    let idx: usize = 2;
    let e = arr[idx];
    if c { k + s.size() + nested(Some(Some(2))) + lens + tot + e } else { 0 }
}
