// `contains` on a vector whose elements are pushed after it is asked (the
// loop that deduplicates) compares tuples, text and structs by value.
#[derive(Debug, Clone, PartialEq)]
struct P { x: i32, y: i32 }

fn main() {
    let data = [(1, 'a'), (1, 'a'), (2, 'b'), (1, 'a')];
    let mut seen = Vec::new();
    for d in &data { if !seen.contains(d) { seen.push(*d); } }
    println!("{:?}", seen);
    let names = ["bo".to_string(), "al".to_string(), "bo".to_string()];
    let mut uniq = Vec::new();
    for n in &names { if !uniq.contains(n) { uniq.push(n.clone()); } }
    println!("{:?}", uniq);
    let ps = vec![P { x: 1, y: 2 }, P { x: 1, y: 2 }, P { x: 0, y: 0 }];
    let mut kept = Vec::new();
    for p in ps.iter() { if !kept.contains(p) { kept.push(p.clone()); } }
    println!("{:?}", kept);
}
