// Merge sort of a fixed array: halves are merged through a scratch array that
// the caller owns and the helpers write through `&mut`.
fn merge(a: &mut [i64; 10], tmp: &mut [i64; 10], lo: i64, mid: i64, hi: i64) {
    let mut i = lo;
    let mut j = mid;
    let mut k = lo;
    while k < hi {
        if i < mid && (j >= hi || a[i] <= a[j]) {
            tmp[k] = a[i];
            i += 1;
        } else {
            tmp[k] = a[j];
            j += 1;
        }
        k += 1;
    }
    k = lo;
    while k < hi {
        a[k] = tmp[k];
        k += 1;
    }
}

fn sort(a: &mut [i64; 10], tmp: &mut [i64; 10], lo: i64, hi: i64) {
    if hi - lo < 2 {
        return;
    }
    let mid = (lo + hi) / 2;
    sort(a, tmp, lo, mid);
    sort(a, tmp, mid, hi);
    merge(a, tmp, lo, mid, hi);
}

fn checksum(a: &[i64; 10]) -> i64 {
    let mut sum = 0;
    for i in 0..10 {
        sum = sum * 3 + a[i];
    }
    sum
}

fn main() -> i64 {
    let mut xs = [42, -7, 19, 0, 3, 3, 100, -50, 8, 1];
    let mut tmp = [0; 10];
    sort(&mut xs, &mut tmp, 0, 10);
    for x in xs {
        println(x);
    }
    checksum(&xs) % 1000
}
