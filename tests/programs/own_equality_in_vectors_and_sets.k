use std::collections::HashSet;
use std::hash::{Hash, Hasher};

#[derive(Debug, Clone)]
struct Tag { name: String, weight: u32 }
impl PartialEq for Tag { fn eq(&self, o: &Self) -> bool { self.name.to_lowercase() == o.name.to_lowercase() } }
impl Eq for Tag {}

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
struct Cell { r: i8, c: i8 }
impl Cell {
    fn neighbors(self) -> Vec<Cell> {
        [(-1, 0), (1, 0), (0, -1), (0, 1)].iter().map(|&(dr, dc)| Cell { r: self.r + dr, c: self.c + dc }).collect()
    }
}

fn main() {
    let a = Tag { name: "Rust".into(), weight: 1 };
    let b = Tag { name: "rUST".into(), weight: 9 };
    let c = Tag { name: "Go".into(), weight: 1 };
    println!("{} {} {}", a == b, a != c, vec![a.clone(), c.clone()].contains(&b));
    let mut tags = vec![a.clone(), b.clone(), c.clone(), Tag { name: "go".into(), weight: 0 }];
    tags.dedup();
    println!("{:?}", tags.iter().map(|t| t.weight).collect::<Vec<_>>());
    let pos = tags.iter().position(|t| *t == Tag { name: "GO".into(), weight: 5 });
    println!("{:?}", pos);
    let mut seen: HashSet<Cell> = HashSet::new();
    let start = Cell { r: 0, c: 0 };
    seen.insert(start);
    for n in start.neighbors() { seen.insert(n); }
    for n in (Cell { r: 1, c: 0 }).neighbors() { seen.insert(n); }
    let mut cells: Vec<_> = seen.into_iter().collect();
    cells.sort();
    println!("{} {:?}", cells.len(), &cells[..3]);
    let set_a: HashSet<Cell> = start.neighbors().into_iter().collect();
    let set_b: HashSet<Cell> = (Cell { r: 1, c: 1 }).neighbors().into_iter().collect();
    let mut common: Vec<_> = set_a.intersection(&set_b).copied().collect();
    common.sort();
    println!("{:?}", common);
}
