struct Fib {
    a: u64,
    b: u64,
}

impl Iterator for Fib {
    type Item = u64;
    fn next(&mut self) -> Option<u64> {
        let r = self.a;
        self.a = self.b;
        self.b += r;
        Some(r)
    }
}

fn fib() -> impl Iterator<Item = u64> {
    Fib { a: 0, b: 1 }
}

fn main() {
    let v: Vec<u64> = fib().take(5).collect();
    println!("{:?}", v);
}
