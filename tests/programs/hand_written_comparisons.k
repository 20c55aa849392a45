// Comparisons a program writes itself: PartialEq by hand (also what
// contains finds), PartialOrd by hand whose None makes every operator
// false, a supertrait's default method; and contains of derived structs,
// enums and tuples, which compares values, not addresses.
use std::cmp::Ordering;
#[derive(Debug, Clone)]
struct Money { cents: i64, currency: String }
impl PartialEq for Money {
    fn eq(&self, o: &Self) -> bool { self.cents == o.cents && self.currency == o.currency }
}
impl PartialOrd for Money {
    fn partial_cmp(&self, o: &Self) -> Option<Ordering> {
        if self.currency != o.currency { None } else { self.cents.partial_cmp(&o.cents) }
    }
}
#[derive(Debug, Clone, Copy)]
struct Approx(f64);
impl PartialEq for Approx { fn eq(&self, o: &Approx) -> bool { (self.0 - o.0).abs() < 0.01 } }

trait Named { fn name(&self) -> String; }
trait Greeter: Named { fn greet(&self) -> String { format!("hello, {}", self.name()) } }
struct P(String);
impl Named for P { fn name(&self) -> String { self.0.clone() } }
impl Greeter for P {}

#[derive(Debug, Clone, PartialEq)]
struct Card { n: i32, s: String }
#[derive(Debug, Clone, Copy, PartialEq)]
enum Slot { Full(i32), Empty }

fn main() {
    let a = Money { cents: 500, currency: "EUR".into() };
    let b = Money { cents: 700, currency: "EUR".into() };
    let c = Money { cents: 100, currency: "USD".into() };
    println!("{} {} {}", a == b, a != c, a == a.clone());
    println!("{} {} {}", a < b, a < c, a > c);
    println!("{} {}", b >= a, c <= a);
    println!("{:?} {:?}", a.partial_cmp(&b), a.partial_cmp(&c));
    let wallet = vec![a.clone(), c.clone()];
    println!("{}", wallet.contains(&Money { cents: 100, currency: "USD".into() }));
    println!("{:?}", wallet.iter().position(|m| *m == b));
    println!("{} {}", Approx(1.0) == Approx(1.005), Approx(1.0) != Approx(1.1));
    let xs = vec![Approx(0.999), Approx(2.0)];
    println!("{}", xs.contains(&Approx(1.0)));
    println!("{}", P("kim".into()).greet());
    let mut ms = vec![b.clone(), a.clone(), Money { cents: 600, currency: "EUR".into() }];
    ms.sort_by(|x, y| x.partial_cmp(y).unwrap());
    println!("{:?}", ms.iter().map(|m| m.cents).collect::<Vec<_>>());
    let mx = ms.iter().max_by(|x, y| x.partial_cmp(y).unwrap()).unwrap();
    println!("{}", mx.cents);
    let deck = vec![Card { n: 1, s: "a".into() }, Card { n: 2, s: "b".into() }];
    println!("{} {}", deck.contains(&Card { n: 2, s: "b".into() }), deck.contains(&Card { n: 2, s: "c".into() }));
    let pairs = vec![(1, 2), (3, 4)];
    println!("{} {}", pairs.contains(&(3, 4)), pairs.contains(&(4, 3)));
    let slots = [Slot::Full(1), Slot::Empty];
    println!("{} {} {}", slots.contains(&Slot::Full(1)), slots.contains(&Slot::Full(2)), slots.contains(&Slot::Empty));
}
