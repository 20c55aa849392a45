// Arrays kept where slices are declared keep their lengths (a tuple's
// part, a constant or static given for a slice parameter); a struct made
// as `Self { .. }` holds what its fields declare (a `Chars` walked later,
// an f32); `iter_mut().enumerate()` over tuples writes the elements.
use std::str::Chars;

const D: [u64; 3] = [1, 2, 5];
static S: [i32; 4] = [9, 8, 7, 6];

fn show(d: &[u64]) -> u64 {
    let mut total = 0;
    for x in d { total += x; }
    println!("{} {}", d.len(), total);
    total
}
fn last(d: &[i32]) -> i32 { d[d.len() - 1] }

struct Scan<'a> { it: Chars<'a>, weight: f32 }
impl<'a> Scan<'a> {
    fn new(s: &'a str) -> Self { Self { it: s.chars(), weight: 0.1 } }
    fn step(&mut self) -> Option<char> { self.it.next() }
}

fn pick(parts: (&[i32], usize)) -> i32 { parts.0[parts.1] }

fn main() {
    let arr = [4, 5, 6];
    let t: (&[i32], usize) = (&arr, 1);
    println!("{} {} {}", t.0.len(), t.0[t.1], pick((&arr, 2)));
    let kept: Vec<(&[i32], usize)> = vec![(&arr, 0), (&S, 3)];
    for (s, i) in &kept { println!("{} {}", s.len(), s[*i]); }
    show(&D);
    println!("{} {}", last(&S), S.len());

    let mut s = Scan::new("ab");
    println!("{:?} {:?} {:?} {}", s.step(), s.step(), s.step(), s.weight * 3.0);

    let mut a = vec![(0usize, 0); 3];
    for (j, c) in a.iter_mut().enumerate() { *c = (j, 7); }
    for (j, c) in a.iter_mut().enumerate() { if j == 1 { c.1 += 1; } }
    println!("{:?}", a);
}
