// A struct holding an array: its field is indexed with the field's declared
// type, written and read back, through the variable, a method and a helper.
struct Histogram { buckets: [i64; 4], total: i64 }

impl Histogram {
    fn add(&mut self, v: i64) {
        self.buckets[v % 4] += 1;
        self.total += 1;
    }
    fn bucket(&self, i: i64) -> i64 { self.buckets[i] }
}

fn empty() -> Histogram { Histogram { buckets: [0; 4], total: 0 } }

fn busiest(h: Histogram) -> i64 {
    let mut best = 0;
    for i in 1..h.buckets.len() {
        if h.buckets[i] > h.buckets[best] { best = i; }
    }
    best
}

fn main() -> i64 {
    let mut h = empty();
    h.buckets[1] = 5;
    println(h.buckets[1]);
    let values = [1, 2, 3, 6, 7, 10, 11];
    for v in values { h.add(v); }
    println(h.bucket(2));
    println(h.bucket(3));
    println(busiest(h));
    h.total
}
