// In-place sorts through `&mut [i64; N]`: the callee indexes the caller's
// array and its writes are the caller's.
const N: i64 = 8;

fn bubble_sort(a: &mut [i64; 8]) {
    let n = a.len();
    for i in 0..n {
        for j in 0..n - 1 - i {
            if a[j] > a[j + 1] {
                let t = a[j];
                a[j] = a[j + 1];
                a[j + 1] = t;
            }
        }
    }
}

fn insertion_sort_desc(a: &mut [i64; N]) {
    let mut i = 1;
    while i < N {
        let key = a[i];
        let mut j = i - 1;
        while j >= 0 && a[j] < key {
            a[j + 1] = a[j];
            j -= 1;
        }
        a[j + 1] = key;
        i += 1;
    }
}

fn is_sorted(a: &[i64; 8]) -> bool {
    for i in 1..a.len() {
        if a[i - 1] > a[i] { return false; }
    }
    true
}

fn main() -> i64 {
    let mut xs = [5, 3, 8, 1, 9, 2, 7, 4];
    println(is_sorted(&xs));
    bubble_sort(&mut xs);
    for x in xs { println(x); }
    println(is_sorted(&xs));
    insertion_sort_desc(&mut xs);
    println(xs[0] * 10 + xs[7]);
    0
}
