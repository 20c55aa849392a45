// Names bound to a variant's fields through `&mut` (a `&mut self` method,
// a `&mut` parameter, `match &mut x`, `ref mut`) write into the value
// matched; copies and clones of the value keep their own fields.
#[derive(Debug, Clone, Copy, PartialEq)]
enum Motor { Off, Running { rpm: u32 }, Paused(u32), Tuned(f64) }

#[derive(Debug, Clone)]
enum Item { Bag(Vec<i32>), Label(String), Pair(String, i64) }

struct Machine { motor: Motor }

impl Machine {
    fn boost(&mut self) {
        match &mut self.motor {
            Motor::Running { rpm } => *rpm += 100,
            Motor::Paused(p) => { *p *= 2; }
            _ => {}
        }
    }
}

impl Item {
    fn grow(&mut self) {
        match self {
            Item::Bag(v) => { for i in 0..20 { v.push(i); } }
            Item::Label(s) => s.push_str("!"),
            Item::Pair(name, n) => { name.push('+'); *n += 1; }
        }
    }
}

fn retune(m: &mut Motor) {
    if let Motor::Tuned(x) = m { *x *= 2.0; }
}

fn main() {
    let mut m = Machine { motor: Motor::Running { rpm: 900 } };
    m.boost();
    println!("{:?}", m.motor);
    m.motor = Motor::Paused(3);
    m.boost();
    m.boost();
    println!("{:?}", m.motor);

    let saved = Motor::Paused(3);
    let mut live = saved;
    if let Motor::Paused(p) = &mut live { *p += 1; }
    println!("{:?} {:?}", saved, live);
    match live { Motor::Paused(mut p) => { p += 100; println!("local {}", p); } _ => {} }
    println!("{:?}", live);

    let mut t = Motor::Tuned(1.5);
    retune(&mut t);
    if let Motor::Tuned(x) = &mut t { *x += 0.25; println!("x {}", x); }
    println!("{:?}", t);

    let mut items = vec![Item::Bag(vec![]), Item::Label("hey".to_string()), Item::Pair("p".to_string(), 9)];
    let before = items.clone();
    for it in items.iter_mut() { it.grow(); }
    for it in &mut items { it.grow(); }
    if let Item::Bag(v) = &items[0] { println!("{} {:?}", v.len(), &v[36..]); }
    println!("{:?} {:?}", items[1], items[2]);
    println!("{:?}", before);

    let mut states: Vec<Option<Motor>> = vec![Some(Motor::Off), None, Some(Motor::Paused(9))];
    for o in states.iter_mut() {
        if let Some(Motor::Paused(p)) = o { *p += 1; }
    }
    println!("{:?}", states);

    let mut label = Item::Label("x".to_string());
    if let Item::Label(ref mut s) = label { s.push_str("yz"); }
    println!("{:?}", label);
}
