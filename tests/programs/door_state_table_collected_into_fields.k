use std::collections::{HashMap, HashSet};

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
enum S { Closed, Opening, Open, Closing, Stopped }

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
enum E { Button, Done, Obstacle }

struct Fsm {
    table: HashMap<(S, E), S>,
    state: S,
    visits: HashMap<S, u32>,
    on_enter: Vec<Box<dyn Fn(S) -> Option<String>>>,
}

impl Fsm {
    fn new() -> Fsm {
        let rules = [
            (S::Closed, E::Button, S::Opening),
            (S::Opening, E::Done, S::Open),
            (S::Opening, E::Button, S::Stopped),
            (S::Open, E::Button, S::Closing),
            (S::Closing, E::Done, S::Closed),
            (S::Closing, E::Obstacle, S::Opening),
            (S::Closing, E::Button, S::Stopped),
            (S::Stopped, E::Button, S::Closing),
        ];
        let table = rules.iter().map(|&(a, e, b)| ((a, e), b)).collect();
        Fsm { table, state: S::Closed, visits: HashMap::new(), on_enter: Vec::new() }
    }
    fn fire(&mut self, e: E) -> bool {
        match self.table.get(&(self.state, e)) {
            Some(&next) => {
                self.state = next;
                *self.visits.entry(next).or_default() += 1;
                for hook in &self.on_enter {
                    if let Some(msg) = hook(next) {
                        println!("  hook: {}", msg);
                    }
                }
                true
            }
            None => false,
        }
    }
}

fn door() {
    let mut fsm = Fsm::new();
    let limit = 2;
    fsm.on_enter.push(Box::new(|s| if s == S::Stopped { Some("motor stopped".to_string()) } else { None }));
    fsm.on_enter.push(Box::new(move |s| match s {
        S::Open | S::Closed => Some(format!("rest at {:?} (limit {})", s, limit)),
        _ => None,
    }));
    let events = [E::Button, E::Obstacle, E::Done, E::Button, E::Obstacle, E::Done, E::Button, E::Button, E::Button, E::Done];
    for (i, &e) in events.iter().enumerate() {
        let before = fsm.state;
        let ok = fsm.fire(e);
        println!("{} {:?} + {:?} -> {:?}{}", i, before, e, fsm.state, if ok { "" } else { " (ignored)" });
    }
    let mut v: Vec<(S, u32)> = fsm.visits.iter().map(|(k, v)| (*k, *v)).collect();
    v.sort();
    println!("{:?}", v);
    let most = v.iter().max_by_key(|(_, n)| *n).map(|(s, _)| *s);
    println!("{:?} {}", most, S::Open < S::Stopped);
    let order: Vec<S> = { let mut k: Vec<S> = fsm.visits.keys().copied().collect(); k.sort_by(|a, b| b.cmp(a)); k };
    println!("{:?}", order);
}

struct Profile { name: String, tags: HashSet<u32>, idx: HashMap<char, usize> }

fn positions() -> HashMap<char, usize> {
    let m = "xyz".chars().enumerate().map(|(i, c)| (c, i)).collect();
    m
}

fn greeting() -> String {
    let s = ['h', 'i'].iter().collect();
    s
}

fn profile() -> Profile {
    let name = "ada".chars().rev().collect();
    let tags = vec![1, 2, 2, 3].into_iter().collect();
    let idx = "ab".chars().zip(0..).collect();
    Profile { name, tags, idx }
}

fn has(s: &HashSet<i32>, x: i32) -> bool {
    s.contains(&x)
}

fn shout(s: String) -> usize {
    s.len()
}

fn main() {
    door();
    let set = vec![5, 6, 7].into_iter().collect();
    println!("{} {}", has(&set, 6), has(&set, 9));
    let word = "abc".chars().map(|c| c.to_ascii_uppercase()).collect();
    println!("{}", shout(word));
    let v = positions();
    println!("{:?} {}", v.get(&'z'), v.len());
    println!("{}", greeting());
    let p = profile();
    println!("{} {} {:?}", p.name, p.tags.len(), p.idx.get(&'b'));
}
