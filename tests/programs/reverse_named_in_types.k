// `Reverse<T>` written as a type (a vector's elements, a field, a function's
// result, a tuple part, a generic function's type argument) still orders the
// other way round, and `<` on it compares as `cmp` does.
use std::cmp::Reverse;

struct Entry {
    key: Reverse<i32>,
}

fn reversed(x: i32) -> Reverse<i32> {
    Reverse(x)
}

fn less<K: Ord>(a: K, b: K) -> bool {
    a < b
}

fn sorted_by<T: Clone, K: Ord>(v: &[T], key: impl Fn(&T) -> K) -> Vec<T> {
    let mut o = v.to_vec();
    o.sort_by_key(|t| key(t));
    o
}

fn main() {
    let mut v: Vec<Reverse<i32>> = vec![Reverse(3), Reverse(1), Reverse(2)];
    v.sort();
    println!("{} {} {}", v[0].0, v[1].0, v[2].0);
    let (a, b) = (reversed(1), reversed(2));
    println!("{:?} {} {}", a.cmp(&b), a > b, Reverse(1) < Reverse(2));
    let (e, f) = (Entry { key: Reverse(4) }, Entry { key: Reverse(9) });
    println!("{:?}", e.key.cmp(&f.key));
    let top = vec![reversed(4), reversed(8), reversed(1)].into_iter().max();
    println!("{}", top == Some(Reverse(1)));
    let t: (Reverse<i32>, i32) = (Reverse(1), 2);
    let u: (Reverse<i32>, i32) = (Reverse(3), 2);
    println!("{}", t < u);
    println!("{} {}", less(Reverse(1), Reverse(2)), less(Reverse("b"), Reverse("a")));
    let words = ["delta", "al", "charlie", "bo"];
    println!("{:?}", sorted_by(&words, |w| Reverse(w.len())));
    println!("{:?}", sorted_by(&words, |w| (Reverse(w.len() > 2), w.to_string())));
}
