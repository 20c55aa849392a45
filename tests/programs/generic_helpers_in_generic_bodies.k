// A generic helper declared in a generic function is instantiated as one
// at the top level is, called with or without a turbofish that names the
// enclosing function's type parameter.
fn search<T: Ord>(h: &[T], n: &T) -> Option<usize> {
    fn rec<T: Ord>(lo: usize, hi: usize, h: &[T], n: &T) -> Option<usize> {
        match (lo + hi) / 2 {
            _ if hi < lo => None,
            m if h[m] > *n => rec(lo, m - 1, h, n),
            m if h[m] < *n => rec(m + 1, hi, h, n),
            m => Some(m),
        }
    }
    rec::<T>(0, h.len() - 1, h, n)
}

fn largest<T: PartialOrd + Copy>(items: &[T]) -> T {
    fn better<T: PartialOrd>(a: T, b: T) -> T { if b > a { b } else { a } }
    let mut best = items[0];
    for &item in items.iter() {
        best = better(best, item);
    }
    best
}

fn rec<T: Ord>(lo: usize, _hi: usize, _h: &[T], _n: &T) -> Option<usize> { Some(lo + 100) }

fn main() {
    println!("{:?}", search(&[1, 2, 3, 4, 5, 6], &4));
    println!("{:?}", search(&["ant", "bee", "cat", "dog"], &"cat"));
    println!("{:?}", search::<i64>(&[10, 20, 30], &10));
    println!("{:?}", search(&[10, 20, 30], &25));
    println!("{}", largest(&[3, 9, 2]));
    println!("{}", largest(&[1.5, 0.5]));
    println!("{:?}", rec(1, 2, &[1], &1));
}
