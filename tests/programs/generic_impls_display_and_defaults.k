use std::fmt::{self, Display};
use std::ops::{Add, Mul};

#[derive(Debug)]
struct Stack<T> { items: Vec<T> }
impl<T> Default for Stack<T> { fn default() -> Self { Stack { items: Vec::new() } } }

impl<T: Clone + Display> Stack<T> {
    fn new() -> Self { Stack { items: Vec::new() } }
    fn push(&mut self, t: T) { self.items.push(t); }
    fn pop(&mut self) -> Option<T> { self.items.pop() }
    fn peek(&self) -> Option<&T> { self.items.last() }
    fn len(&self) -> usize { self.items.len() }
    fn is_empty(&self) -> bool { self.items.is_empty() }
    fn render(&self) -> String {
        self.items.iter().map(|t| format!("{}", t)).collect::<Vec<_>>().join(" ")
    }
}

#[derive(Debug, Clone, Copy, PartialEq)]
struct Pair<T> { a: T, b: T }

impl<T: PartialOrd + Copy + Display> Pair<T> {
    fn largest(&self) -> T { if self.a > self.b { self.a } else { self.b } }
    fn swap(self) -> Pair<T> { Pair { a: self.b, b: self.a } }
}
impl<T: Display> Display for Pair<T> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "<{}, {}>", self.a, self.b) }
}

#[derive(Debug, Clone, PartialEq)]
struct Matrix<T> { rows: usize, cols: usize, data: Vec<T> }

impl<T: Copy + Default + Add<Output = T> + Mul<Output = T>> Matrix<T> {
    fn new(rows: usize, cols: usize) -> Self { Matrix { rows, cols, data: vec![T::default(); rows * cols] } }
    fn from_vec(rows: usize, cols: usize, data: Vec<T>) -> Self { Matrix { rows, cols, data } }
    fn get(&self, r: usize, c: usize) -> T { self.data[r * self.cols + c] }
    fn set(&mut self, r: usize, c: usize, v: T) { self.data[r * self.cols + c] = v; }
    fn mul(&self, o: &Matrix<T>) -> Matrix<T> {
        let mut out = Matrix::new(self.rows, o.cols);
        for i in 0..self.rows {
            for j in 0..o.cols {
                let mut acc = T::default();
                for k in 0..self.cols { acc = acc + self.get(i, k) * o.get(k, j); }
                out.set(i, j, acc);
            }
        }
        out
    }
    fn blank_like(&self) -> Self { Self::new(self.rows, self.cols) }
    fn transpose(&self) -> Matrix<T> {
        let mut out = Matrix::new(self.cols, self.rows);
        for i in 0..self.rows { for j in 0..self.cols { out.set(j, i, self.get(i, j)); } }
        out
    }
}

impl<T: Display> Display for Matrix<T> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        for r in 0..self.rows {
            let row: Vec<String> = (0..self.cols).map(|c| format!("{:>5}", self.data[r * self.cols + c])).collect();
            writeln!(f, "[{}]", row.join(""))?;
        }
        Ok(())
    }
}

fn sum_all<T>(xs: &[T]) -> T where T: Copy + Default + Add<Output = T> {
    let mut s = T::default();
    for x in xs { s = s + *x; }
    s
}

fn describe<T>(label: &str, v: T) -> String where T: Display + PartialOrd + Default {
    if v > T::default() { format!("{} is positive: {}", label, v) } else { format!("{} is not positive: {}", label, v) }
}

fn main() {
    let mut s: Stack<i32> = Stack::new();
    for i in 1..=5 { s.push(i * i); }
    println!("{} len={} peek={:?}", s.render(), s.len(), s.peek());
    while let Some(top) = s.pop() { if top < 5 { break; } print!("{} ", top); }
    println!("| left {}", s.len());
    let mut words: Stack<String> = Stack::new();
    words.push("alpha".to_string());
    words.push(String::from("beta"));
    println!("{:?} {}", words.peek(), words.is_empty());
    let w = words.pop().unwrap();
    println!("{} {} {:?}", w, words.render(), words);
    let d: Stack<f64> = Stack::default();
    println!("{:?}", d.items);

    let p = Pair { a: 3, b: 9 };
    let q = Pair { a: 2.5, b: -1.0 };
    let r = Pair { a: "pear", b: "apple" };
    println!("{} {} {}", p.largest(), q.largest(), r.largest());
    println!("{} {} {:?}", p.swap(), q, r.swap());

    let a = Matrix::from_vec(2, 3, vec![1, 2, 3, 4, 5, 6]);
    let b = a.transpose();
    let c = a.mul(&b);
    print!("{}", c);
    println!("{:?}", b);
    let fm: Matrix<f64> = Matrix::from_vec(2, 2, vec![0.5, 1.5, 2.0, -1.0]);
    print!("{}", fm.mul(&fm));
    println!("{} {:.2}", sum_all(&[1, 2, 3, 4]), sum_all(&[0.1, 0.2, 0.3]));
    println!("{}", describe("x", -3));
    println!("{}", describe("y", 2.75));
    let zeros = Matrix::<f64>::new(1, 2);
    println!("{:?} {:?}", zeros.data, fm.blank_like().data);
    let mut counts = Vec::<u32>::new();
    counts.push(7);
    let texts: Matrix<String> = Matrix { rows: 1, cols: 2, data: vec!["ab".to_string(), "c".to_string()] };
    print!("{}", texts);
    println!("{:?}", counts);
}
