// Iterators of the program's own: `impl Iterator for T` with `type Item`
// (`Option<Self::Item>` reads the item type), walked by adapters, ends,
// `for`, `zip` and `by_ref`, stopping early where Rust's would.
struct Counter { count: u32 }
impl Counter { fn new() -> Counter { Counter { count: 0 } } }
impl Iterator for Counter {
    type Item = u32;
    fn next(&mut self) -> Option<Self::Item> {
        if self.count < 5 { self.count += 1; Some(self.count) } else { None }
    }
}
struct Fib { a: u64, b: u64 }
impl Iterator for Fib {
    type Item = u64;
    fn next(&mut self) -> Option<u64> {
        let r = self.a;
        self.a = self.b;
        self.b = r + self.b;
        Some(r)
    }
}
fn fib() -> Fib { Fib { a: 0, b: 1 } }
struct Halves { x: f64 }
impl Iterator for Halves {
    type Item = f64;
    fn next(&mut self) -> Option<Self::Item> {
        if self.x < 0.1 { return None; }
        self.x = self.x / 2.0;
        Some(self.x)
    }
}
struct Words { items: Vec<String>, at: usize }
impl Iterator for Words {
    type Item = String;
    fn next(&mut self) -> Option<Self::Item> {
        if self.at >= self.items.len() { None } else { self.at += 1; Some(self.items[self.at - 1].clone()) }
    }
}
impl Iterator for Words {
    type Item = String;
    fn next(&mut self) -> Option<Self::Item> {
        if self.at >= self.items.len() { None } else { self.at += 1; Some(self.items[self.at - 1].clone()) }
    }
}
fn main() {
    let sum: u32 = Counter::new().zip(Counter::new().skip(1)).map(|(a, b)| a * b).filter(|x| x % 3 == 0).sum();
    println!("sum = {}", sum);
    let c = Counter::new();
    for n in c { print!("{} ", n); }
    println!();
    let fibs: Vec<u64> = Fib { a: 0, b: 1 }.take(10).collect();
    println!("{:?}", fibs);
    let big = fib().skip_while(|&x| x < 1000).next().unwrap();
    println!("first fib >= 1000: {}", big);
    let even: Vec<u64> = fib().filter(|x| x % 2 == 0).take_while(|&x| x < 500).collect();
    println!("{:?}", even);
    let total: f64 = Halves { x: 8.0 }.sum();
    println!("{}", total);
    let mut h = Halves { x: 1.0 };
    let firsts: Vec<f64> = h.by_ref().take(2).collect();
    println!("{:?} then {:?}", firsts, h.next());
    let mut counter = Counter::new();
    for (i, n) in counter.by_ref().enumerate() { if i == 1 { break; } print!("[{} {}]", i, n); }
    println!(" rest {:?}", counter.collect::<Vec<u32>>());
    println!("{}", Counter::new().count());
    println!("{:?}", Counter::new().max());
    println!("{}", Counter::new().map(|x| x * 10).last().unwrap());
    let mut w = Words { items: vec!["a".to_string(), "bc".to_string()], at: 0 };
    while let Some(s) = w.next() { print!("{}:{} ", s, s.len()); }
    println!();
    let lens: Vec<usize> = Words { items: vec!["xyz".to_string(), "".to_string()], at: 0 }.map(|s| s.len()).collect();
    println!("{:?}", lens);
}
