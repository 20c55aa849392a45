struct Counter { n: i64 }
impl Counter {
    fn bump(self, k: i64) -> Counter { Counter { n: self.n + k } }
    fn get(self) -> i64 { self.n }
}
fn main() -> i64 {
    let c = Counter { n: 1 };
    let d = c.bump(5);
    println(d.get());
    println(Counter::get(d));
    d.n
}
