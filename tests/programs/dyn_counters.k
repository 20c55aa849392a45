// Counters behind trait objects changed through &mut self: in a vector, in a
// struct field, through &mut dyn, chosen by a match.
trait Counter {
    fn bump(&mut self, by: i64);
    fn get(&self) -> i64;
    fn label(&self) -> String { format!("count={}", self.get()) }
}
struct Simple { n: i64 }
struct Doubling { n: i64, steps: i64 }
impl Counter for Simple {
    fn bump(&mut self, by: i64) { self.n += by; }
    fn get(&self) -> i64 { self.n }
}
impl Counter for Doubling {
    fn bump(&mut self, by: i64) { self.n += 2 * by; self.steps += 1; }
    fn get(&self) -> i64 { self.n }
    fn label(&self) -> String { format!("doubled {} in {} steps", self.n, self.steps) }
}
fn bump_all(cs: &mut Vec<Box<dyn Counter>>, by: i64) {
    for c in cs.iter_mut() { c.bump(by); }
}
fn poke(c: &mut dyn Counter) { c.bump(100); }
struct Holder { inner: Box<dyn Counter>, name: String }
fn pick(n: i64) -> Box<dyn Counter> {
    match n {
        0 => Box::new(Simple { n: 0 }),
        _ => Box::new(Doubling { n: 0, steps: 0 }),
    }
}
fn main() {
    let mut cs: Vec<Box<dyn Counter>> = vec![Box::new(Simple { n: 1 }), Box::new(Doubling { n: 1, steps: 0 })];
    bump_all(&mut cs, 5);
    bump_all(&mut cs, 1);
    for c in &cs { println!("{}", c.label()); }
    let mut s = Simple { n: 7 };
    poke(&mut s);
    println!("{}", s.get());
    let mut h = Holder { inner: pick(1), name: String::from("h") };
    h.inner.bump(3);
    println!("{} {}", h.name, h.inner.label());
    let mut p = pick(0);
    p.bump(4);
    println!("{}", p.label());
    let total: i64 = cs.iter().map(|c| c.get()).sum();
    println!("total {}", total);
    cs.push(pick(0));
    println!("len {}", cs.len());
    let first = &cs[1];
    println!("{}", first.get());
}
