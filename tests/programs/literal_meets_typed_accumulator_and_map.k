// An accumulator started from a bare literal, and a map whose first values
// are bare literals, take the type of what is stored into them later.
use std::collections::HashMap;

fn main() {
    let u = u64::MAX;
    let v = vec![3u64, u, 9];
    let top = [3u64, u].iter().copied().fold(0, |a, x| if x > a { x } else { a });
    println!("fold if: {}", top);
    let x = v.iter().fold(0, |a, &x| a ^ x);
    println!("fold xor: {} {}", x, x > 1);
    let mut mx = 0;
    for &x in &v { mx = std::cmp::max(mx, x); }
    println!("max into: {}", mx);
    let mut q = 0;
    q = q.max(u);
    println!("method max: {}", q);
    let bytes = [250u8, 3];
    let mut last = 0;
    for &b in &bytes { last = b; }
    println!("stored u8: {}", last.wrapping_add(10));
    let mut m = HashMap::new();
    m.insert(1, 0);
    m.insert(2, u);
    println!("map values: {} {}", m[&1], m[&2]);
    let mut c = HashMap::new();
    *c.entry('a').or_insert(0) += u;
    println!("entry value: {}", c[&'a']);
}
