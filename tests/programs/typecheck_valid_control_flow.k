// Valid control flow passes the type check: early returns, branches that
// end in `return` or `break`, loops over arrays, references and ranges,
// constants of every type, a `match` over ranges and alternatives.
const LIMIT: i64 = 4;
const VERBOSE: bool = false;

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

fn grid_sum(n: i64) -> i64 {
    let mut total = 0;
    for i in 0..n {
        for j in 0..n {
            if (i + j) % 2 == 0 {
                continue;
            }
            total += i * j;
        }
    }
    total
}

fn main() -> i64 {
    let a = [4, 8, 15, 16, 23, 42];
    println(find(&a, 15));
    println(classify(-5));
    println(first_big([1, 2, 30, 4]));
    let r = grid_sum(LIMIT);
    if VERBOSE {
        println(r);
    }
    let mut count = 0;
    loop {
        count += 1;
        if count * count > 50 {
            break;
        }
    }
    let kind = match count {
        0 | 1 => "tiny",
        2..=5 => "small",
        _ => "big",
    };
    println(kind);
    r + count
}
