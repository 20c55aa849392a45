// The program's own iterators paired with zip: an endless one is asked for
// one element per pair, and each is asked only while the other side lasts.
struct Fib { a: u64, b: u64 }

impl Fib {
    fn new() -> Self { Fib { a: 0, b: 1 } }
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

struct Countdown { n: i32, asked: u32 }

impl Iterator for Countdown {
    type Item = i32;
    fn next(&mut self) -> Option<i32> {
        self.asked += 1;
        if self.n == 0 {
            None
        } else {
            self.n -= 1;
            Some(self.n + 1)
        }
    }
}

fn main() {
    let pairs: Vec<(i32, u64)> = Countdown { n: 3, asked: 0 }.zip(Fib::new()).collect();
    println!("{:?}", pairs);
    for (i, f) in (1..=5).zip(Fib::new()) {
        print!("{}:{} ", i, f);
    }
    println!();
    let names = vec!["ann", "bob"];
    let mut fib = Fib::new();
    for (name, n) in names.iter().zip(&mut fib) {
        println!("{} -> {}", name, n);
    }
    println!("fib goes on at {:?}", fib.next());
    let mut cd = Countdown { n: 5, asked: 0 };
    let total: u64 = ["x", "y"].iter().zip(&mut cd).map(|(_, n)| n as u64).sum();
    println!("total {} after {} calls, left {}", total, cd.asked, cd.n);
    let weighted: u64 = Fib::new().skip(1).take(4).zip(Fib::new()).map(|(a, b)| a * b).sum();
    println!("weighted {}", weighted);
}
