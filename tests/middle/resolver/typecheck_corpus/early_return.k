fn find(a: &[i64; 6], target: i64) -> i64 {
    let mut i = 0;
    while i < 6 {
        if a[i] == target {
            return i;
        }
        i += 1;
    }
    -1
}

fn classify(n: i64) -> i64 {
    if n < 0 {
        return -1;
    } else if n == 0 {
        return 0;
    }
    1
}

fn first_big(xs: [i64; 4]) -> i64 {
    for x in xs {
        if x > 10 {
            return x;
        }
    }
    0
}

fn main() -> i64 {
    let a = [4, 8, 15, 16, 23, 42];
    println(find(&a, 15));
    println(classify(-5));
    println(first_big([1, 2, 30, 4]));
    let mut n = 0;
    loop {
        n += 1;
        if n == 7 { break; }
    }
    n
}
