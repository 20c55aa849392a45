// Comparing values whose types hold themselves (a chain through a box, a
// tree through a vector) or another instance of their own generic type
// (`Tagged<Tagged<i32>>`, `Slot<Slot<u8>>`).
#[derive(Debug, Clone, PartialEq)]
struct Step { label: String, prev: Option<Box<Step>> }

#[derive(Debug, Clone, PartialEq)]
struct Dir { name: String, size: u32, children: Vec<Dir> }

#[derive(Debug, Clone, PartialEq, PartialOrd)]
struct Tagged<T> { value: T, tag: u8 }

#[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
enum Slot<T> { Filled(T), Empty }

fn history(labels: &[&str]) -> Option<Box<Step>> {
    let mut last: Option<Box<Step>> = None;
    for l in labels {
        last = Some(Box::new(Step { label: l.to_string(), prev: last }));
    }
    last
}

fn main() {
    let a = history(&["open", "edit", "save"]).unwrap();
    let mut b = a.clone();
    println!("{} {}", a == b, a.prev == b.prev);
    b.prev.as_mut().unwrap().label.push('!');
    println!("{} {} {}", a == b, *a != *b, a.prev.as_ref().unwrap().prev == b.prev.as_ref().unwrap().prev);

    let leaf = |n: &str, s: u32| Dir { name: n.to_string(), size: s, children: vec![] };
    let src = Dir { name: "src".into(), size: 0, children: vec![leaf("main.k", 120), leaf("util.k", 40)] };
    let mut copy = src.clone();
    println!("{}", src == copy);
    copy.children[1].size += 1;
    println!("{} {}", src == copy, src.children[0] == copy.children[0]);

    let x = Tagged { value: Tagged { value: 7, tag: 1 }, tag: 2 };
    let y = Tagged { value: Tagged { value: 7, tag: 3 }, tag: 2 };
    println!("{:?} {} {} {}", x, x == x.clone(), x == y, x < y);

    let full: Slot<Slot<u8>> = Slot::Filled(Slot::Filled(5));
    let hollow: Slot<Slot<u8>> = Slot::Filled(Slot::Empty);
    println!("{:?} {} {} {}", hollow, full < hollow, hollow < full, full == hollow);
    let mut slots = vec![hollow, Slot::Empty, full, Slot::Filled(Slot::Filled(2))];
    slots.sort_by(|p, q| p.partial_cmp(q).unwrap());
    println!("{:?}", slots);
}
