// A small game roster: trait objects changed through iter_mut and kept by
// retain, max_by/min_by with partial_cmp (None beside NaN), and
// sort_by chains of cmp with then beside a derived Ord.
use std::cmp::Ordering;
use std::fmt;

#[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
struct Score(f64);

trait Entity {
    fn name(&self) -> String;
    fn hp(&self) -> i32;
    fn damage(&mut self, amount: i32);
    fn alive(&self) -> bool { self.hp() > 0 }
}
struct Orc { hp: i32 }
struct Elf { hp: i32, shield: i32 }
impl Entity for Orc {
    fn name(&self) -> String { "orc".to_string() }
    fn hp(&self) -> i32 { self.hp }
    fn damage(&mut self, amount: i32) { self.hp -= amount; }
}
impl Entity for Elf {
    fn name(&self) -> String { format!("elf[{}]", self.shield) }
    fn hp(&self) -> i32 { self.hp }
    fn damage(&mut self, amount: i32) {
        let taken = (amount - self.shield).max(0);
        self.hp -= taken;
    }
}
impl fmt::Display for dyn Entity {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "{}({})", self.name(), self.hp()) }
}
#[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Rank { tier: u8, name: String }

fn main() {
    let mut world: Vec<Box<dyn Entity>> = vec![Box::new(Orc { hp: 10 }), Box::new(Elf { hp: 8, shield: 3 }), Box::new(Orc { hp: 4 })];
    for round in 0..2 {
        for e in world.iter_mut() { e.damage(5); }
        let alive: Vec<String> = world.iter().filter(|e| e.alive()).map(|e| e.name()).collect();
        println!("round {} alive {:?}", round, alive);
    }
    world.retain(|e| e.alive());
    println!("{}", world.len());
    let scores = vec![Score(2.5), Score(9.25), Score(-1.0), Score(9.0)];
    let best = scores.iter().max_by(|a, b| a.partial_cmp(b).unwrap()).unwrap();
    let worst = scores.iter().cloned().min_by(|a, b| a.0.partial_cmp(&b.0).unwrap()).unwrap();
    println!("{:?} {:?}", best, worst);
    let mut sorted = scores.clone();
    sorted.sort_by(|a, b| b.partial_cmp(a).unwrap_or(Ordering::Equal));
    println!("{:?}", sorted);
    let mut ranks = vec![Rank { tier: 2, name: "b".into() }, Rank { tier: 1, name: "z".into() }, Rank { tier: 2, name: "a".into() }];
    ranks.sort_by(|a, b| b.tier.cmp(&a.tier).then(a.name.cmp(&b.name)));
    println!("{:?}", ranks);
    ranks.sort();
    println!("{:?}", ranks.iter().map(|r| r.name.clone()).collect::<Vec<_>>());
    let top = ranks.iter().max_by_key(|r| (r.tier, r.name.len())).unwrap();
    println!("{:?}", top);
    match Score(1.0).partial_cmp(&Score(f64::NAN)) { Some(o) => println!("{:?}", o), None => println!("none") }
    println!("{}", Rank { tier: 1, name: "x".into() } > Rank { tier: 0, name: "y".into() });
}
