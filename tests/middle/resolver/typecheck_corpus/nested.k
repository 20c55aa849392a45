const LIMIT: i64 = 4;
const VERBOSE: bool = false;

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
    let r = grid_sum(LIMIT);
    if VERBOSE {
        println(r);
    }
    let mut count = 0;
    let mut found = 0;
    loop {
        count += 1;
        if count * count > 50 {
            found = count;
            break;
        }
    }
    let kind = match found {
        0 | 1 => "tiny",
        1..=5 => "small",
        _ => "big",
    };
    println(kind);
    r + found
}
