// std::mem's functions named by a grouped use, on places reached through
// references, fields and elements.
use std::mem;
use std::mem::{replace, swap};

fn exchange(a: &mut Vec<i32>, b: &mut Vec<i32>) {
    swap(a, b);
}

fn reset(s: &mut String) -> String {
    replace(s, String::from("fresh"))
}

struct Pair {
    left: Vec<i64>,
    right: Vec<i64>,
    tag: &'static str,
}

fn main() {
    let mut a = vec![1, 2, 3];
    let mut b = vec![9];
    exchange(&mut a, &mut b);
    println!("{:?} {:?}", a, b);
    let mut s = String::from("old");
    let was = reset(&mut s);
    println!("{} {}", was, s);
    let mut p = Pair { left: vec![1], right: vec![2, 3], tag: "x" };
    swap(&mut p.left, &mut p.right);
    let t = mem::replace(&mut p.tag, "y");
    println!("{:?} {:?} {} {}", p.left, p.right, t, p.tag);
    let mut grid = [[1, 2], [3, 4]];
    let row = mem::replace(&mut grid[0], [0, 0]);
    println!("{:?} {:?}", row, grid);
    let mut words = vec!["a".to_string(), "b".to_string()];
    let first = mem::take(&mut words[0]);
    println!("[{}] {:?}", first, words);
}
