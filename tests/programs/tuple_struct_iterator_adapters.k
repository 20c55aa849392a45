// An iterator kept in a tuple struct, built by its constructor call and
// walked by adapters, `for` and `sum`.
struct Countdown(u32);
impl Iterator for Countdown {
    type Item = u32;
    fn next(&mut self) -> Option<u32> {
        if self.0 == 0 { None } else { self.0 -= 1; Some(self.0 + 1) }
    }
}
struct Steps(i64, i64);
impl Iterator for Steps {
    type Item = i64;
    fn next(&mut self) -> Option<i64> {
        if self.0 > 20 { return None; }
        let v = self.0;
        self.0 += self.1;
        Some(v)
    }
}
fn main() {
    let c: Vec<String> = Countdown(5).map(|x| x.to_string()).collect();
    println!("{}", c.join("..."));
    let total: u32 = Countdown(10).filter(|x| x % 3 != 0).map(|x| x * x).sum();
    println!("{}", total);
    for x in Countdown(2) { println!("for {}", x); }
    println!("{}", Countdown(4).sum::<u32>());
    println!("{:?}", Countdown(6).max_by_key(|x| (x % 4, *x)));
    println!("{:?}", Steps(3, 7).enumerate().collect::<Vec<_>>());
    println!("{}", Steps(-4, 5).count());
}
