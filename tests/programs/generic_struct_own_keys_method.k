// A generic struct's own method named as a library one (`keys`, `values`,
// `lines`) is the struct's: what it gives is bound by `let` as its declared
// result, not taken for the library's iterator.
struct Tally<K> {
    seen: Vec<(K, u32)>,
}

impl<K: Copy + PartialEq> Tally<K> {
    fn add(&mut self, k: K) {
        match self.seen.iter_mut().find(|e| e.0 == k) {
            Some(e) => e.1 += 1,
            None => self.seen.push((k, 1)),
        }
    }
    fn keys(&self) -> Vec<K> {
        self.seen.iter().map(|e| e.0).collect()
    }
    fn values(&self) -> Vec<u32> {
        self.seen.iter().map(|e| e.1).collect()
    }
}

fn main() {
    let mut t: Tally<u8> = Tally { seen: Vec::new() };
    for b in "hello".bytes() {
        t.add(b);
    }
    let keys = t.keys();
    let values = t.values();
    println!("{:?} {:?}", keys, values);
    println!("{} {} {}", keys[2], keys.len(), values.iter().sum::<u32>());
    let mut sorted = t.keys();
    sorted.sort();
    sorted.push(0);
    println!("{:?} {}", sorted, sorted.contains(&b'l'));
}
