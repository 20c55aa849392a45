// `collect()` handed straight to a container of text builds text: pushed
// or inserted into a `Vec<String>`, inserted as a map's value, wrapped in
// the `Some` of a declared `Option<String>`.
use std::collections::HashMap;

fn permutations(items: &mut Vec<char>, k: usize, out: &mut Vec<String>) {
    if k == items.len() {
        out.push(items.iter().collect());
        return;
    }
    for i in k..items.len() {
        items.swap(k, i);
        permutations(items, k + 1, out);
        items.swap(k, i);
    }
}

fn main() {
    let mut items = vec!['a', 'b', 'c'];
    let mut out = Vec::new();
    permutations(&mut items, 0, &mut out);
    out.sort();
    println!("{:?}", out);

    let mut v: Vec<String> = Vec::new();
    v.push(items.iter().map(|c| c.to_ascii_uppercase()).collect());
    v.push("x y z".split(' ').collect());
    v.insert(0, items.iter().skip(1).collect());
    println!("{:?}", v);

    let mut m: HashMap<u8, String> = HashMap::new();
    m.insert(1, items.iter().rev().collect());
    println!("{:?}", m.get(&1));

    let o: Option<String> = Some(items.iter().take(2).collect());
    println!("{:?}", o);
}
