struct Counter { n: i64 }
impl Counter {
    fn inc(&mut self) -> &mut Self { self.n += 1; self }
    fn add(&mut self, k: i64) -> &mut Self { self.n += k; self }
}
#[derive(Debug)]
struct Id(u32);
#[derive(Debug)]
struct Pair(i64, String);
#[derive(Debug)]
struct Unit;
fn main() {
    let mut k = Counter { n: 0 };
    k.inc();
    println!("a {}", k.n);
    k.inc().inc();
    println!("b {}", k.n);
    k.add(10).inc();
    println!("c {}", k.n);
    let r = k.inc();
    r.add(100);
    println!("d {}", k.n);
    println!("{:?} {:?} {:?}", Id(7), Pair(-1, "x".to_string()), Unit);
    println!("{:#?}", Pair(2, "y".to_string()));
}
