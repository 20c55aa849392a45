fn first_even(v: &[i64]) -> i64 {
    for x in v {
        if x % 2 == 0 {
            return *x;
        }
    }
    return -1;
}

fn spin(n: i64) -> i64 {
    let mut k = n;
    loop {
        k += 1;
        if k > 10 {
            return k;
        }
    }
}

fn forever(n: i64) -> i64 {
    while true {
        if n > 0 {
            return n;
        }
    }
    -1
}

fn pick(b: bool) -> i64 {
    if b {
        return 1;
    } else {
        return 2;
    }
}

fn choose(n: i64) -> &'static str {
    match n {
        0 => return "zero",
        _ => return "many",
    }
}

fn never_negative(n: i64) -> i64 {
    if n >= 0 {
        return n;
    }
    panic!("negative: {}", n);
}

fn unreachable_tail(n: i64) -> i64 {
    if n < 100 {
        return n * 2;
    }
    unreachable!();
}

fn closed_value(n: i64) -> i64 {
    let doubled = n * 2;
    doubled
}

fn fail(msg: &str) -> ! {
    panic!("{}", msg);
}

struct Guard {
    limit: u8,
}

impl Guard {
    fn refuse(&self, n: u8) -> ! {
        panic!("{} is over {}", n, self.limit);
    }

    fn check(&self, n: u8) -> u8 {
        if n <= self.limit { n } else { self.refuse(n) }
    }
}

// A call of a function that never returns ends a branch of any type.
fn halve(n: i32) -> i32 {
    if n % 2 == 0 { n / 2 } else { fail("odd") }
}

fn label(n: u8) -> String {
    match n {
        0 => String::from("none"),
        1 => "one".to_string(),
        _ => fail("too many"),
    }
}

fn main() {
    println!("{}", first_even(&[1, 3, 4, 5]));
    println!("{}", first_even(&[1, 3]));
    println!("{}", spin(3));
    println!("{}", forever(4));
    println!("{} {}", pick(true), pick(false));
    println!("{} {}", choose(0), choose(5));
    println!("{}", never_negative(8));
    println!("{}", unreachable_tail(21));
    println!("{}", closed_value(6));
    println!("{}", halve(14));
    println!("{} {}", label(0), label(1));
    let g = Guard { limit: 9 };
    println!("{}", g.check(7));
    let f: f64 = if g.limit > 3 { 2.5 } else { fail("small") };
    println!("{}", f);
    std::process::exit(0);
}
