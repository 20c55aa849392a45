// Bodies that declare a result and end without a value, where no path
// reaches that end: a closing call of a `-> !` function, a `loop` that only
// `return` leaves (a `break` of an inner loop or a labelled one does not),
// a `while let` followed by a stop, and generic results given by `return`.
use std::fmt::Debug;

fn fail_with(code: i32) -> ! {
    println!("failing {}", code);
    std::process::exit(code);
}

fn checked(x: i64) -> i64 {
    if x >= 0 {
        return x;
    }
    fail_with(3);
}

fn first_pos(xs: &[i64]) -> usize {
    let mut i = 0;
    loop {
        if xs[i] > 0 {
            return i;
        }
        i += 1;
    }
}

fn inner_break_only(n: i64) -> i64 {
    let mut k = 0;
    loop {
        while k < n {
            k += 1;
            if k == 2 {
                break;
            }
        }
        if k >= n {
            return k * 10;
        }
        k += 1;
    }
}

fn labelled(n: i64) -> i64 {
    let mut k = 0;
    'outer: loop {
        for j in 0..n {
            if j == 3 {
                break;
            }
            k += j;
        }
        loop {
            k += 1;
            if k > 10 {
                break 'outer;
            }
        }
    }
    k
}

fn drain(mut v: Vec<i64>) -> i64 {
    let mut s = 0;
    while let Some(x) = v.pop() {
        if x == 0 {
            return s;
        }
        s += x;
    }
    unreachable!("no zero");
}

fn pick<T: Copy + Debug>(xs: &[T], i: usize) -> T {
    if i < xs.len() {
        return xs[i];
    }
    panic!("out of range {:?}", xs);
}

fn choose<T: Clone>(a: T, b: T, first: bool) -> T {
    match first {
        true => return a,
        false => return b,
    }
}

fn spin<T: Copy>(x: T) -> T {
    loop {
        return x;
    }
}

fn stop_at(limit: i64) -> i64 {
    if limit > 0 {
        return limit + 1;
    }
    std::process::exit(2);
}

fn main() {
    println!("{}", checked(4));
    println!("{}", first_pos(&[0, -1, 4]));
    println!("{}", inner_break_only(5));
    println!("{}", labelled(5));
    println!("{}", drain(vec![0, 1, 2]));
    println!("{}", pick(&[1, 2, 3], 1));
    println!("{}", choose("a", "b", false));
    println!("{}", spin(2.5));
    println!("{}", stop_at(6));
}
