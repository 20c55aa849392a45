// Arrays: shell sort of 20,000 pseudo-random integers, several times over.
fn fill(a: &mut [i64; 20000], seed: i64) {
    let mut x = seed;
    for i in 0..20000 {
        x = (x * 1103515245 + 12345) % 2147483648;
        a[i] = x % 100000;
    }
}

fn shell_sort(a: &mut [i64; 20000]) {
    let n = 20000;
    let mut gap = n / 2;
    while gap > 0 {
        for i in gap..n {
            let v = a[i];
            let mut j = i;
            while j >= gap && a[j - gap] > v {
                a[j] = a[j - gap];
                j = j - gap;
            }
            a[j] = v;
        }
        gap = gap / 2;
    }
}

fn main() -> i64 {
    let mut a = [0; 20000];
    let mut check = 0;
    for round in 0..40 {
        fill(&mut a, round + 1);
        shell_sort(&mut a);
        check = (check + a[0] + a[9999] * 3 + a[19999] * 7) % 1000003;
    }
    println(check);
    0
}
