// Arrays: recursive quicksort (Lomuto partition) of 200,000 pseudo-random
// integers through a mutable reference, several times over.
fn fill(a: &mut [i64; 200000], seed: i64) {
    let mut x = seed;
    for i in 0..200000 {
        x = (x * 1103515245 + 12345) % 2147483648;
        a[i] = x % 1000000;
    }
}

fn partition(a: &mut [i64; 200000], lo: i64, hi: i64) -> i64 {
    let pivot = a[(lo + hi) / 2];
    a[(lo + hi) / 2] = a[hi];
    a[hi] = pivot;
    let mut store = lo;
    for i in lo..hi {
        if a[i] < pivot {
            let t = a[i];
            a[i] = a[store];
            a[store] = t;
            store = store + 1;
        }
    }
    a[hi] = a[store];
    a[store] = pivot;
    store
}

fn quicksort(a: &mut [i64; 200000], lo: i64, hi: i64) {
    if lo < hi {
        let p = partition(a, lo, hi);
        quicksort(a, lo, p - 1);
        quicksort(a, p + 1, hi);
    }
}

fn main() -> i64 {
    let mut a = [0; 200000];
    let mut check = 0;
    for round in 0..12 {
        fill(&mut a, round + 1);
        quicksort(&mut a, 0, 199999);
        check = (check + a[0] + a[99999] * 3 + a[199999] * 7) % 1000003;
    }
    println(check);
    0
}
