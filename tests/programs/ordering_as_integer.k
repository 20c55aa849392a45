// `Ordering` cast to an integer gives -1, 0 and 1, and still matches,
// compares, prints and sorts as before.
use std::cmp::Ordering;

fn sign(o: Ordering) -> i64 {
    o as i64
}

fn main() -> i32 {
    let cases = [("abc", "abd"), ("b", "a"), ("same", "same")];
    for (a, b) in cases.iter() {
        let o = a.cmp(b);
        let word = match o {
            Ordering::Less => "less",
            Ordering::Equal => "equal",
            Ordering::Greater => "greater",
        };
        println!("{} {} {:?} {} {}", o as i32, sign(o), o, word, o == Ordering::Less);
    }
    println!("{} {} {}", Ordering::Less as i8, 5.cmp(&3) as i32 + 10, 2u8.cmp(&2) as i64);
    println!("{} {:?}", 1.cmp(&2).reverse() as i32, 1.cmp(&1).then(3.cmp(&4)));
    let mut v = vec![3, 1, 2];
    v.sort_by(|a, b| b.cmp(a));
    println!("{:?} {}", v, Ordering::Less < Ordering::Greater);
    let total: i32 = v.iter().map(|x| x.cmp(&1) as i32).sum();
    total
}
