// Hand-written sorts and searches over `&mut [T]`, `&mut Vec<T>` and `&T`
// given tuples and text: each compares the values, never where they live.
fn heapify<T: Ord>(v: &mut [T], n: usize, i: usize) {
    let mut largest = i;
    let l = 2 * i + 1;
    let r = 2 * i + 2;
    if l < n && v[l] > v[largest] { largest = l; }
    if r < n && v[r] > v[largest] { largest = r; }
    if largest != i { v.swap(i, largest); heapify(v, n, largest); }
}

fn heap_sort<T: Ord>(v: &mut [T]) {
    let n = v.len();
    for i in (0..n / 2).rev() { heapify(v, n, i); }
    for end in (1..n).rev() { v.swap(0, end); heapify(v, end, 0); }
}

fn insertion_sort<T: PartialOrd + Clone>(v: &mut Vec<T>) {
    for i in 1..v.len() {
        let mut j = i;
        while j > 0 && v[j - 1] > v[j] { v.swap(j - 1, j); j -= 1; }
    }
}

fn bsearch<T: Ord>(xs: &[T], t: &T) -> Option<usize> {
    let (mut lo, mut hi) = (0usize, xs.len());
    while lo < hi {
        let mid = lo + (hi - lo) / 2;
        if &xs[mid] == t { return Some(mid); }
        if &xs[mid] < t { lo = mid + 1; } else { hi = mid; }
    }
    None
}

fn ordered<T: PartialOrd>(a: &T, b: &T) -> (bool, bool, bool, bool) { (a < b, a <= b, a > b, a == b) }

fn gt(a: &(i32, char), b: &(i32, char)) -> bool { a > b }

fn main() {
    let mut pairs: Vec<(i32, char)> = vec![(2, 'b'), (1, 'z'), (2, 'a'), (0, 'q')];
    heap_sort(&mut pairs);
    println!("{:?}", pairs);
    let mut words: Vec<String> = "pear apple fig banana".split(' ').map(String::from).collect();
    heap_sort(&mut words);
    println!("{:?}", words);
    let mut late = vec![(3, "c"), (1, "b"), (1, "a")];
    insertion_sort(&mut late);
    println!("{:?}", late);
    for probe in [(2, 'a'), (1, 'a'), (2, 'b')] {
        println!("{:?} at {:?}", probe, bsearch(&pairs, &probe));
    }
    let x = (2, 'b');
    let y = (2, 'a');
    println!("{:?} {:?}", ordered(&x, &y), ordered(&y, &x));
    println!("{} {}", gt(&y, &x), gt(&x, &y));
}
