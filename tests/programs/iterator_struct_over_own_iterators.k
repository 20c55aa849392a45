struct Counter {
    n: u32,
}

impl Iterator for Counter {
    type Item = u32;
    fn next(&mut self) -> Option<u32> {
        if self.n < 5 {
            self.n += 1;
            Some(self.n)
        } else {
            None
        }
    }
}

struct Doubler {
    inner: Counter,
}

impl Iterator for Doubler {
    type Item = u32;
    fn next(&mut self) -> Option<u32> {
        match self.inner.next() {
            Some(v) => Some(v * 2),
            None => None,
        }
    }
}

struct Pairs {
    inner: Doubler,
    taken: usize,
}

impl Iterator for Pairs {
    type Item = (u32, u32);
    fn next(&mut self) -> Option<(u32, u32)> {
        let a = self.inner.next()?;
        let b = self.inner.next()?;
        self.taken += 2;
        Some((a, b))
    }
}

fn main() {
    let mut d = Doubler { inner: Counter { n: 0 } };
    while let Some(x) = d.next() {
        println!("{}", x);
    }
    let p = Pairs { inner: Doubler { inner: Counter { n: 0 } }, taken: 0 };
    for (a, b) in p {
        println!("{} {}", a, b);
    }
    let sum: u32 = Doubler { inner: Counter { n: 2 } }.sum();
    println!("sum {}", sum);
}
