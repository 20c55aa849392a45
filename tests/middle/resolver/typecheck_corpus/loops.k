fn sum_array(a: [i64; 5]) -> i64 {
    let mut s = 0;
    for v in a {
        s += v;
    }
    s
}

fn sum_slice(a: &[i64]) -> i64 {
    let mut s = 0;
    for v in a {
        s = s + v;
    }
    s
}

fn main() -> i64 {
    let arr = [1, 2, 3, 4, 5];
    let mut v = vec![10, 20, 30];
    v.push(40);
    let mut total = sum_array(arr) + sum_slice(&arr);
    for x in v {
        total += x;
    }
    for i in 0..3 {
        total -= i;
    }
    for i in 0..=2 {
        total += arr[i];
    }
    println(v.len());
    total
}
