// get_mut, first_mut, last_mut and the deque's front_mut/back_mut hand out
// a borrow that writes into the collection: numbers, floats, structs, inner
// vectors that grow, and text that is made anew.
use std::collections::HashMap;
use std::collections::VecDeque;

#[derive(Debug)]
struct Point { x: i64, y: i64 }

fn add_at(v: &mut Vec<i64>, i: usize, d: i64) -> bool {
    match v.get_mut(i) {
        Some(x) => { *x += d; true }
        None => false,
    }
}

fn main() {
    let mut v = vec![1, 2, 3];
    if let Some(x) = v.get_mut(1) { *x += 10; }
    *v.last_mut().unwrap() = 7;
    if let Some(f) = v.first_mut() { *f = -1; }
    println!("{:?} {}", v, v.get_mut(3).is_none());
    println!("{} {} {:?}", add_at(&mut v, 0, 4), add_at(&mut v, 9, 4), v);
    let x = v.get_mut(2).unwrap();
    *x *= 3;
    println!("{:?}", v);

    let mut pts = vec![Point { x: 1, y: 2 }, Point { x: 3, y: 4 }];
    if let Some(p) = pts.get_mut(0) { p.x = 5; }
    pts.last_mut().unwrap().y += 100;
    println!("{:?}", pts);

    let mut grid: Vec<Vec<i64>> = vec![vec![1], vec![2]];
    if let Some(row) = grid.get_mut(1) { row.push(3); row.push(4); }
    grid.last_mut().unwrap().push(5);
    grid.first_mut().unwrap().insert(0, 0);
    println!("{:?}", grid);

    let mut names = vec![String::from("a"), String::from("b")];
    if let Some(s) = names.get_mut(0) { s.push_str("xy"); s.push('!'); }
    *names.last_mut().unwrap() = String::from("zz");
    names.last_mut().unwrap().push_str("top");
    println!("{:?}", names);

    let mut arr = [10, 20, 30];
    if let Some(x) = arr.get_mut(2) { *x = 33; }
    *arr.first_mut().unwrap() += 1;
    let mut fl = vec![1.5, 2.5];
    if let Some(x) = fl.get_mut(0) { *x *= 2.0; }
    println!("{:?} {:?}", arr, fl);

    let mut d: VecDeque<i64> = VecDeque::new();
    d.push_back(1);
    d.push_back(2);
    d.push_front(0);
    if let Some(f) = d.front_mut() { *f = 100; }
    *d.back_mut().unwrap() += 50;
    let mut empty: Vec<i64> = Vec::new();
    println!("{:?} {:?} {}", d, empty.first_mut(), empty.last_mut().is_some());

    let mut words: HashMap<i64, String> = HashMap::new();
    words.insert(1, String::from("a"));
    if let Some(s) = words.get_mut(&1) { s.push_str("xy"); }
    let mut lists: HashMap<i64, Vec<i64>> = HashMap::new();
    lists.insert(1, vec![9]);
    if let Some(l) = lists.get_mut(&1) { l.push(4); l.extend(vec![5, 6]); l.sort(); }
    println!("{:?} {:?}", words, lists);
}
