// Generic structs, impls and functions used with numbers, floats, text and
// a struct: a stack whose pop and peek give options, a pair shown through
// Display bounds, and the largest of two values or of a slice.
use std::fmt::Display;

#[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
struct Point { x: i32, y: i32 }

#[derive(Debug, Clone, PartialEq)]
struct Item { name: String, qty: i64 }

struct Stack<T> { items: Vec<T> }

impl<T: Clone + std::fmt::Debug> Stack<T> {
    fn new() -> Self { Stack { items: Vec::new() } }
    fn push(&mut self, x: T) { self.items.push(x); }
    fn pop(&mut self) -> Option<T> { self.items.pop() }
    fn peek(&self) -> Option<&T> { self.items.last() }
    fn len(&self) -> usize { self.items.len() }
    fn is_empty(&self) -> bool { self.items.is_empty() }
}

struct Pair<T, U> { first: T, second: U }

impl<T: Display, U: Display> Pair<T, U> {
    fn show(&self) -> String { format!("({}, {})", self.first, self.second) }
    fn swap(self) -> Pair<U, T> { Pair { first: self.second, second: self.first } }
}

fn largest<T: PartialOrd>(a: &T, b: &T) -> &T {
    if a > b { a } else { b }
}

fn largest_of<T: PartialOrd + Copy>(list: &[T]) -> T {
    let mut largest = list[0];
    for &item in list.iter() {
        if item > largest { largest = item; }
    }
    largest
}

fn describe<T>(x: T) -> String where T: Display + PartialOrd {
    format!("<{}>", x)
}

fn first_or<T: Clone>(v: &[T], d: T) -> T { v.first().cloned().unwrap_or(d) }

fn main() {
    let mut ints: Stack<i64> = Stack::new();
    ints.push(1); ints.push(2); ints.push(3);
    println!("{:?} {:?} {}", ints.pop(), ints.peek(), ints.len());
    let mut floats = Stack::new();
    floats.push(1.5); floats.push(2.5);
    let top = floats.pop();
    println!("{:?} {:?} {}", top, floats.peek(), floats.is_empty());
    let mut words: Stack<String> = Stack::new();
    words.push("x".to_string()); words.push(String::from("yy"));
    println!("{:?} {:?}", words.peek(), words.len());
    let popped = words.pop();
    println!("{:?}", popped);
    if let Some(t) = words.pop() { println!("got {}", t); }
    println!("{:?} {}", words.pop(), words.is_empty());
    let mut items = Stack::new();
    items.push(Item { name: "bolt".into(), qty: 4 });
    items.push(Item { name: "nut".into(), qty: 9 });
    println!("{:?}", items.peek());
    let item = items.pop().unwrap();
    println!("{} {} {:?} {:?}", item.name, item.qty, items.pop(), items.pop());

    let pair = Pair { first: 1, second: "one".to_string() };
    println!("{}", pair.show());
    println!("{}", pair.swap().show());
    println!("{}", Pair { first: 2.5, second: 'c' }.show());
    println!("{} {} {}", describe(3), describe(1.5), describe("s"));
    let empty: Vec<f64> = Vec::new();
    let names = vec!["z".to_string()];
    println!("{} {} {}", first_or(&[7, 8], 0), first_or(&empty, 9.5), first_or(&names, "none".to_string()));

    let (x, y): (i32, i32) = (5, 9);
    let s1 = "hello".to_string();
    let s2 = "world".to_string();
    let s = largest(&s1, &s2);
    println!("{} {} len {} {:.2}", largest(&x, &y), s, s.len(), largest(&3.5, &-1.0));
    let p1 = Point { x: 1, y: 2 };
    let p2 = Point { x: 1, y: 5 };
    println!("{:?} {:?}", largest(&p1, &p2), largest_of(&[p1, p2, Point { x: 0, y: 9 }]));
    let nums: Vec<i32> = vec![34, 50, 25, 100, 65];
    let chars = vec!['y', 'm', 'a', 'q'];
    let fl = vec![1.5, 3.25, 2.0];
    println!("{} {} {}", largest_of(&nums), largest_of(&chars), largest_of(&fl[..]));
}
