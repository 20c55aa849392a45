use std::cmp::Ordering;

fn merge_sort(v: &mut Vec<i32>, lo: usize, hi: usize) {
    if hi - lo <= 1 {
        return;
    }
    let mid = lo + (hi - lo) / 2;
    merge_sort(v, lo, mid);
    merge_sort(v, mid, hi);
    let mut merged = Vec::with_capacity(hi - lo);
    let (mut i, mut j) = (lo, mid);
    while i < mid && j < hi {
        if v[i] <= v[j] {
            merged.push(v[i]);
            i += 1;
        } else {
            merged.push(v[j]);
            j += 1;
        }
    }
    merged.extend_from_slice(&v[i..mid]);
    merged.extend_from_slice(&v[j..hi]);
    for (k, x) in merged.into_iter().enumerate() {
        v[lo + k] = x;
    }
}

fn quick_sort(v: &mut [i32], lo: isize, hi: isize) {
    if lo >= hi {
        return;
    }
    let pivot = v[hi as usize];
    let mut store = lo;
    for i in lo..hi {
        if v[i as usize] < pivot {
            v.swap(i as usize, store as usize);
            store += 1;
        }
    }
    v.swap(store as usize, hi as usize);
    quick_sort(v, lo, store - 1);
    quick_sort(v, store + 1, hi);
}

fn insertion_sort<T: PartialOrd + Copy>(v: &mut Vec<T>) {
    for i in 1..v.len() {
        let mut j = i;
        while j > 0 && v[j - 1] > v[j] {
            v.swap(j - 1, j);
            j -= 1;
        }
    }
}

fn search(sorted: &[i32], target: i32) -> Option<usize> {
    let (mut lo, mut hi) = (0usize, sorted.len());
    while lo < hi {
        let mid = lo + (hi - lo) / 2;
        match sorted[mid].cmp(&target) {
            Ordering::Equal => return Some(mid),
            Ordering::Less => lo = mid + 1,
            Ordering::Greater => hi = mid,
        }
    }
    None
}

#[derive(Debug, Clone)]
struct Player {
    name: String,
    score: u32,
    age: u8,
}

fn f(lo: isize, hi: isize) -> isize { hi - lo }
fn isize_checks() {
    let v = vec![1, 2, 3];
    let a = v.len() as isize - 1;
    let b: isize = -5;
    let c = 7isize;
    println!("{} {} {} {}", a, b, c, f(b, a));
    let d = (b as i64) * 2;
    println!("{} {}", d, a.abs()); isize_limits();
}
fn isize_limits() {
    let m = isize::MAX;
    let n = isize::MIN;
    let k: Vec<isize> = vec![-1, 2, -3];
    let s: isize = k.iter().sum();
    println!("{} {} {} {:?}", m, n, s, k);
    let idx: isize = -1;
    let wrapped = (idx + 3) as usize % 3;
    println!("{} {}", wrapped, (-7isize).rem_euclid(3));
}

fn main() {
    isize_checks();
    let data = [38, 27, 43, 3, 9, 82, 10, -5, 28, 0];
    let mut a = data.to_vec();
    let n = a.len();
    merge_sort(&mut a, 0, n);
    println!("merge: {:?}", a);
    let mut b = data;
    quick_sort(&mut b, 0, data.len() as isize - 1);
    println!("quick: {:?}", b);
    let mut c = vec![3.5, -1.25, 2.0, 0.5];
    insertion_sort(&mut c);
    println!("insertion: {:?}", c);
    for t in [27, 4, 82, -5, 100] {
        println!("search {} -> {:?} / {:?}", t, search(&a, t), a.binary_search(&t));
    }
    let mut players = vec![
        Player { name: "dana".to_string(), score: 90, age: 31 },
        Player { name: "ari".to_string(), score: 75, age: 25 },
        Player { name: "cy".to_string(), score: 90, age: 19 },
        Player { name: "bo".to_string(), score: 60, age: 25 },
    ];
    players.sort_by(|a, b| b.score.cmp(&a.score).then(a.name.cmp(&b.name)));
    for (rank, p) in players.iter().enumerate() {
        println!("{}. {:<5} {:>3}", rank + 1, p.name, p.score);
    }
    players.sort_by_key(|p| p.age);
    let names: Vec<&str> = players.iter().map(|p| p.name.as_str()).collect();
    println!("by age: {:?}", names);
    players.sort_by(|a, b| a.age.cmp(&b.age).then_with(|| b.name.cmp(&a.name)));
    println!("{:?}", players.iter().map(|p| &p.name).collect::<Vec<_>>());
    let oldest = players.iter().max_by_key(|p| p.age).unwrap();
    println!("oldest {:?}", oldest);
    let ws: Vec<i32> = a.windows(3).map(|w| w.iter().sum()).collect();
    println!("window sums {:?}", ws);
    for chunk in a.chunks(4) {
        println!("chunk {:?} max {:?}", chunk, chunk.iter().max());
    }
    for (i, x) in a.iter().rev().enumerate().take(3) {
        println!("rev {} {}", i, x);
    }
    let increasing = a.windows(2).all(|w| w[0] <= w[1]);
    println!("sorted? {}", increasing);
    let mut words = vec!["pear", "fig", "apple", "kiwi", "banana"];
    words.sort_by(|a, b| a.len().cmp(&b.len()).then_with(|| a.cmp(b)));
    println!("{:?}", words);
    words.sort_unstable_by(|a, b| b.cmp(a));
    println!("{:?}", words);
    let pos = words.iter().position(|&w| w == "fig");
    println!("{:?}", pos);
    let mut fl = vec![2.5f64, -1.0, 9.75, 0.0];
    fl.sort_by(|a, b| b.partial_cmp(a).unwrap());
    println!("{:?}", fl);
}
