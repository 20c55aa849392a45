use std::fmt::Display;

fn largest<T: PartialOrd + Copy>(items: &[T]) -> T {
    let mut best = items[0];
    for &item in items.iter() {
        if item > best { best = item; }
    }
    best
}

fn describe<T: Display>(label: &str, value: T) -> String {
    format!("{}={}", label, value)
}

fn first_or<T: Copy>(v: &Vec<T>, fallback: T) -> T {
    if v.is_empty() { fallback } else { v[0] }
}

struct Pair<T> { a: T, b: T }

impl<T: PartialOrd + Copy + Display> Pair<T> {
    fn new(a: T, b: T) -> Self { Pair { a, b } }
    fn bigger(&self) -> T { if self.a > self.b { self.a } else { self.b } }
    fn swap(&mut self) { let t = self.a; self.a = self.b; self.b = t; }
    fn show(&self) -> String { format!("({}, {})", self.a, self.b) }
}

struct Stack<T> { items: Vec<T> }

impl<T: Copy + Display> Stack<T> {
    fn new() -> Self { Stack { items: Vec::new() } }
    fn push(&mut self, x: T) { self.items.push(x); }
    fn pop(&mut self) -> Option<T> { self.items.pop() }
    fn len(&self) -> usize { self.items.len() }
    fn top(&self) -> T { self.items[self.items.len() - 1] }
}

fn main() {
    println!("{}", largest(&[3, 9, 2]));
    println!("{}", largest(&[1.5, -0.5, 2.25]));
    println!("{}", largest(&['x', 'b', 'q']));
    let words = vec!["pear", "apple", "zoo"];
    println!("{}", largest(&words));
    println!("{} {} {}", describe("n", 5), describe("f", 2.5), describe("s", "hi"));
    println!("{}", describe("b", true));
    let empty: Vec<f64> = Vec::new();
    println!("{} {}", first_or(&vec![7, 8], 0), first_or(&empty, -1.5));

    let mut p = Pair::new(3, 7);
    println!("{} {}", p.bigger(), p.show());
    p.swap();
    println!("{}", p.show());
    let q = Pair::new(-3.5, -1.25);
    println!("{} {}", q.bigger(), q.show());
    let r: Pair<f64> = Pair { a: 0.1, b: 0.2 };
    println!("{:.2}", r.bigger() + 1.0);
    let s = Pair::new("left", "right");
    println!("{}", s.show());

    let mut st: Stack<f64> = Stack::new();
    st.push(1.5);
    st.push(2.75);
    println!("{} {}", st.len(), st.top());
    while let Some(x) = st.pop() { println!("popped {}", x); }
    let mut names = Stack::new();
    names.push("ann");
    names.push("bo");
    println!("{} {}", names.len(), names.top());
    more();
}
struct Bag<T> { items: Vec<T> }
impl<T: Display + Copy> Bag<T> {
    fn describe(&self) -> String {
        let mut out = String::new();
        for i in 0..self.items.len() { out.push_str(&format!("[{}]", self.items[i])); }
        out
    }
}
fn more() {
    let b = Bag { items: vec![1.5, 2.5] };
    println!("{}", b.describe());
    let c = Bag { items: vec!["a", "b"] };
    println!("{}", c.describe());
}
